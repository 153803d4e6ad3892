// Column widths of rendered tables as the reading view lays them out, over a range of window
// widths: a cell's text fills its column before it wraps, and keeps whole every word that its
// column holds or could be given (a word no wider than a column's natural width at most).

#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "platform/foundation/TextLines.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextMeasuring.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/text/TextTableBlock.hpp"
#include "support/Fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

using namespace platform;

// Widest column a table asks for to begin with (points): no word needs more room than that.
constexpr double naturalCeiling = 340;
// How much a line may fall short of its column and still count as full (points).
constexpr double tolerance = 1;

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == 0x2028; }

// Everything wrong with the cells of the rendering's top-level tables as laid out now.
std::vector<std::string> cellFaults(TextView& view, const RenderedMarkdown& rendered) {
    std::vector<std::string> faults;
    LayoutManager& manager = *view.layoutManager();
    TextStorage& storage = *view.textStorage();
    const std::u16string_view text = storage.string();
    auto wordEnd = [&](std::int64_t i, std::int64_t limit) {
        while (i < limit && !isSpace(text[std::size_t(i)]))
            ++i;
        return i;
    };
    auto wordStart = [&](std::int64_t i, std::int64_t limit) {
        while (i > limit && !isSpace(text[std::size_t(i - 1)]))
            --i;
        return i;
    };
    auto width = [&](std::int64_t from, std::int64_t to) {
        return measureText(storage.attributedSubstring(Range{from, to - from})).width;
    };
    for (const RenderedTable& entry : rendered.tables) {
        for (std::int64_t p = entry.range.location; p < entry.range.max();) {
            const Range paragraph = paragraphRange(text, Range{p, 0});
            p = paragraph.max();
            const auto style = storage.attribute(AttributeName::paragraphStyle, paragraph.location)
                                   .paragraphStyle();
            const auto cell = std::dynamic_pointer_cast<TextTableBlock>(style->textBlocks().back());
            const Range glyphs = manager.glyphRange(paragraph);
            const double column = manager.layoutRect(*cell, glyphs).width();
            std::vector<Range> lines;
            manager.enumerateLineFragments(
                glyphs, [&](Rect, Rect, TextContainer*, Range g, bool&) { lines.push_back(g); });
            const std::string cellName =
                "cell (" + std::to_string(cell->startingRow()) + ", " +
                std::to_string(cell->startingColumn()) + ") of the table at " +
                std::to_string(entry.range.location) + ", column " + std::to_string(column) + ": ";
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                const std::int64_t next = lines[i + 1].location;
                const std::int64_t end = paragraph.max();
                if (!isSpace(text[std::size_t(next - 1)]) && !isSpace(text[std::size_t(next)]) &&
                    text[std::size_t(next - 1)] != u'-') {
                    const std::int64_t from = wordStart(next, paragraph.location);
                    const double word = width(from, wordEnd(next, end));
                    if (word <= column || word <= naturalCeiling)
                        faults.push_back(cellName + "a word of " + std::to_string(word) +
                                         " points is split");
                    continue;
                }
                // The line with the next line's first word would not have fitted.
                const double wider = width(lines[i].location, wordEnd(next, end));
                if (wider + tolerance < column)
                    faults.push_back(cellName + "line " + std::to_string(i) + " wraps though " +
                                     std::to_string(wider) + " points with the next word fit");
            }
        }
    }
    return faults;
}

class TableWidths : public testing::TestWithParam<const char*> {};

TEST_P(TableWidths, CellsKeepWholeWordsAndFillTheirColumns) {
    const RenderedMarkdown rendered = MarkdownRenderer(Theme::standard(), std::nullopt)
                                          .render(testsupport::readFixtureText(GetParam()));
    ASSERT_FALSE(rendered.tables.empty());
    auto preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
    preview->display(rendered);
    const auto view = preview->textView();
    for (double width = 420; width <= 1300; width += 40) {
        preview->setFrameSize(Size(width, 700));
        view->layoutManager()->ensureLayout();
        for (const std::string& fault : cellFaults(*view, rendered))
            ADD_FAILURE() << "at " << width << " points wide, " << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TableWidths,
                         testing::Values("render/tables.md", "render/wide-table.md"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(7, name.find('.') - 7) == "tables"
                                        ? std::string("ManyShapes")
                                        : std::string("WideTables");
                         });

} // namespace
} // namespace quillmere
