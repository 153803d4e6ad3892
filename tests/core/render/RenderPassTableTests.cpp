/*
 * Checks how Markdown tables come out of the renderer: the column widths computed for them, the
 * cell blocks attached to their paragraphs, and the table records returned beside the text. Two
 * tests call the width functions of RenderPass directly; the others render a small document and
 * read it back by character offset. The rendered text gives each cell a paragraph of its own, so
 * expected offsets and ranges have to count the newlines between cells as well as the cell texts.
 */
#include "RenderTestSupport.hpp"

#include "core/layout/FlexibleTextTable.hpp"
#include "core/render/RenderPass.hpp"
#include "platform/text/TextTableBlock.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace quillmere::testing;
using platform::TextBlock;
using ValueType = platform::TextBlockValueType;
using Layer = platform::TextBlockLayer;
using Edge = platform::TextBlockEdge;

// Takes the last text block because blocks run from outer to inner: for a table in a quote, the
// quote's block comes first and the cell after it. The result is null when the innermost block is
// not a table cell. The paragraph at the index must carry at least one block, since back() on an
// empty list is undefined.
std::shared_ptr<platform::TextTableBlock> cellAt(const RenderedMarkdown& rendered,
                                                 std::int64_t index) {
    auto style = styleAt(rendered, index);
    return std::dynamic_pointer_cast<platform::TextTableBlock>(style->textBlocks().back());
}

TEST(RenderPassTables, ColumnWidthFunctions) {
    struct Case {
        std::vector<double> natural;
        std::vector<double> minimum;
        std::vector<double> minimumWidths;
        std::vector<double> comfortableWidths;
    };
    // The expected values fit one rule: raise the given minimum to a floor of 60 (minimum widths)
    // or 96 (comfortable widths), then cap the result at the natural width. Natural 200 with
    // minimum 0 gives 60 and 96; natural 40 stays 40 in both; natural 340 with minimum 220 gives
    // 220 twice, as 220 is above either floor.
    const Case cases[] = {
        {{100}, {85}, {85}, {96}},     {{40, 200}, {0, 0}, {40, 60}, {40, 96}},
        {{24}, {0}, {24}, {24}},       {{340, 300}, {220, 100}, {220, 100}, {220, 100}},
        {{100, 50}, {10}, {60}, {96}}, // as long as the shorter list
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenderPass::minimumColumnWidths(c.natural, c.minimum), c.minimumWidths);
        EXPECT_EQ(RenderPass::comfortableColumnWidths(c.natural, c.minimum), c.comfortableWidths);
    }
}

TEST(RenderPassTables, LongestWordWidth) {
    auto font = platform::Font::systemFont(14);
    auto measure = [&](std::u16string_view text) {
        return RenderPass::longestWordWidth(
            platform::AttributedString(std::u16string(text), {{"font", font}}));
    };
    auto width = [&](std::u16string_view text) {
        return std::ceil(platform::measureText(text, font).width);
    };
    EXPECT_EQ(measure(u"short words only here"), 0);
    EXPECT_EQ(measure(u"a considerable word"), width(u"considerable"));
    EXPECT_EQ(measure(u"exactly8 and longerword"), width(u"longerword"));
    // Eighty capitals would run far past 220, so this is the cap on what one word may claim.
    EXPECT_EQ(measure(std::u16string(80, u'W')), 220);
    // Surrogates never separate words: an emoji joins its neighbours.
    EXPECT_EQ(measure(u"abc\U0001F600defg"), width(u"abc\U0001F600defg"));
    EXPECT_EQ(measure(u"line\nbreaking\u2028separated"), width(u"separated"));
    // No-break spaces join words, as the line breaker sees them.
    EXPECT_EQ(measure(u"joined\u00A0by\u202Fno-break spaces"),
              width(u"joined\u00A0by\u202Fno-break"));
}

TEST(RenderPassTables, CellsStylesAndRecordedTable) {
    auto rendered = renderMarkdown("| H1 | H2 | H3 |\n|:---|:---:|---:|\n| a | b |\n\nafter");
    auto string = rendered.attributedString;
    EXPECT_EQ(u8(string->string()), "H1\nH2\nH3\na\nb\n\nafter");
    ASSERT_EQ(rendered.tables.size(), 1u);
    auto table = rendered.tables[0].table;
    // The 14 units are three header cells of 3 each, a and b with 2 each, and a lone newline at
    // offset 13. That newline is the empty cell that fills the third column of the short body row.
    EXPECT_EQ(rendered.tables[0].range, platform::Range(0, 14));
    EXPECT_EQ(table->numberOfColumns(), 3);
    EXPECT_TRUE(table->collapsesBorders());
    EXPECT_FALSE(table->hidesEmptyCells());
    EXPECT_TRUE(table->isTopLevel);
    EXPECT_EQ(table->cellChrome, 23);
    EXPECT_EQ(table->naturalWidths.size(), 3u);

    const platform::TextAlignment alignments[] = {platform::TextAlignment::natural,
                                                  platform::TextAlignment::center,
                                                  platform::TextAlignment::right};
    std::int64_t offsets[] = {0, 3, 6, 9, 11, 13};
    for (int n = 0; n < 6; ++n) {
        auto cell = cellAt(rendered, offsets[n]);
        ASSERT_TRUE(cell) << n;
        EXPECT_EQ(cell->table(), table);
        EXPECT_EQ(cell->startingRow(), n / 3);
        EXPECT_EQ(cell->startingColumn(), n % 3);
        EXPECT_EQ(cell->width(Layer::padding, Edge::minX), 11);
        EXPECT_EQ(cell->width(Layer::padding, Edge::minY), 6);
        EXPECT_EQ(cell->width(Layer::border, Edge::maxY), 1);
        EXPECT_EQ(cell->contentWidth(), table->naturalWidths[n % 3]);
        EXPECT_EQ(cell->backgroundColor().has_value(), n < 3) << n;
        auto style = styleAt(rendered, offsets[n]);
        EXPECT_EQ(style->alignment(), alignments[n % 3]);
        EXPECT_EQ(style->lineSpacing(), 2);
        EXPECT_EQ(style->paragraphSpacing(), 0);
    }
    EXPECT_EQ(fontAt(rendered, 0), platform::Font::systemFont(14, platform::FontWeight::semibold));
    EXPECT_EQ(fontAt(rendered, 9), platform::Font::systemFont(14));
    // The paragraph after the table is owed the spacing after the table.
    EXPECT_EQ(styleAt(rendered, offsetOf(rendered, "after"))->paragraphSpacingBefore(), 13);
}

TEST(RenderPassTables, NaturalWidthsFromCellTexts) {
    std::string wide(200, 'x');
    std::string words = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii";
    auto rendered = renderMarkdown("| | " + wide + " | " + words + " |\n|---|---|---|\n");
    auto table = rendered.tables.at(0).table;
    EXPECT_EQ(table->naturalWidths[0], 24);
    EXPECT_EQ(table->minimumWidths[0], 24);
    EXPECT_EQ(table->comfortableWidths[0], 24);
    EXPECT_EQ(table->naturalWidths[1], 340);
    // A column never needs to split a word narrower than its natural width.
    EXPECT_EQ(table->minimumWidths[1], 340);
    EXPECT_EQ(table->comfortableWidths[1], 340);
    // The natural width has to exceed 96 for the next checks to tell anything: a narrower text
    // would cap both results before the floors of 60 and 96 showed.
    EXPECT_GT(table->naturalWidths[2], 96);
    EXPECT_EQ(table->minimumWidths[2], 60); // short words are never measured
    EXPECT_EQ(table->comfortableWidths[2], 96);
}

TEST(RenderPassTables, WiderBodyRowCompletesHeader) {
    auto rendered = renderMarkdown("| a |\n|---|\n| b | c |\n");
    auto string = rendered.attributedString;
    // Body rows wider than the head are cut by the parser; the table keeps its head's width.
    auto table = rendered.tables.at(0).table;
    EXPECT_EQ(table->numberOfColumns(), static_cast<int>(table->naturalWidths.size()));
    // Newlines are visited too, so a separator between cells that lost its cell block fails here.
    for (std::int64_t i = 0; i < string->length(); ++i) {
        EXPECT_TRUE(cellAt(rendered, i));
    }
}

TEST(RenderPassTables, NestedTablesAreNotRecorded) {
    auto quoted = renderMarkdown("> | a |\n> |---|\n> | b |\n");
    EXPECT_TRUE(quoted.tables.empty());
    auto style = styleAt(quoted, 0);
    ASSERT_EQ(style->textBlocks().size(), 2u);
    auto cell = std::dynamic_pointer_cast<platform::TextTableBlock>(style->textBlocks()[1]);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(std::dynamic_pointer_cast<FlexibleTextTable>(cell->table())->isTopLevel);

    // Unlike a table in a quote, one in a list item is recorded and counts as top level, with the
    // list's offset kept as its indent.
    auto listed = renderMarkdown("- item\n\n  | a |\n  |---|\n  | b |\n");
    ASSERT_EQ(listed.tables.size(), 1u);
    EXPECT_EQ(listed.tables[0].table->indent, 22);
    EXPECT_TRUE(listed.tables[0].table->isTopLevel);
}

} // namespace
} // namespace quillmere

namespace quillmere {
namespace {

using namespace quillmere::testing;

TEST(RenderPassTables, TableEndingTheDocumentStaysInsideTheText) {
    // Nothing follows the table, so its last cell has no closing newline. The first paragraph
    // takes 5 units, a, b and c take 2 each and d takes 1, so the range ends at 5 + 7 = 12,
    // exactly the text's length. Counting a newline after d would put the end at 13, outside the
    // text.
    auto rendered = renderMarkdown("text\n\n| a | b |\n|---|---|\n| c | d |\n");
    ASSERT_EQ(rendered.tables.size(), 1u);
    EXPECT_EQ(u8(rendered.attributedString->string()), "text\na\nb\nc\nd");
    EXPECT_EQ(rendered.tables[0].range, platform::Range(5, 7));
}

} // namespace
} // namespace quillmere

namespace quillmere {
namespace {

using namespace quillmere::testing;

// Cells with the same text in different fonts measure differently, also when measures are
// remembered between tables.
TEST(RenderPassTables, SameTextInOtherFontsMeasuresAnew) {
    // The word appears as a semibold header, a regular body cell, a bold body cell and a regular
    // body cell again. In the last three tables the header is a narrow x, so the word decides the
    // natural width. The fourth table must match the second although another font came between
    // them, which a measure remembered by text alone would get wrong.
    auto rendered = renderMarkdown("| Wwwwwwwwwwwwwwww |\n|---|\n\n"
                                   "| x |\n|---|\n| Wwwwwwwwwwwwwwww |\n\n"
                                   "| x |\n|---|\n| **Wwwwwwwwwwwwwwww** |\n\n"
                                   "| x |\n|---|\n| Wwwwwwwwwwwwwwww |\n");
    ASSERT_EQ(rendered.tables.size(), 4u);
    auto width = [&](int table) { return rendered.tables[table].table->naturalWidths[0]; };
    auto semibold = std::ceil(
        platform::measureText(u"Wwwwwwwwwwwwwwww",
                              platform::Font::systemFont(14, platform::FontWeight::semibold))
            .width);
    auto regular =
        std::ceil(platform::measureText(u"Wwwwwwwwwwwwwwww", platform::Font::systemFont(14)).width);
    EXPECT_NEAR(width(0), semibold, 1);
    EXPECT_NEAR(width(1), regular, 1);
    EXPECT_NE(width(0), width(1));
    EXPECT_NE(width(2), width(1));
    EXPECT_EQ(width(3), width(1));
}

} // namespace
} // namespace quillmere
