/*
 * Checks where the pages of a printed text view end: between lines of text, not through them. A
 * fill function puts one kind of text into a storage, makeView sizes a view around it, and
 * lineRects reads back where layout put the lines, in the same view coordinates as the page
 * bottoms. The first test sweeps proposed bottoms down such views and calls adjustPageHeight
 * itself; the second lets a PrintOperation cut the pages. Line rectangles hold only for the
 * current text and width, so both tests read them after the view has its final size.
 */
#include "platform/app/PrintOperation.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextAttachment.hpp"
#include "platform/text/TextAttachmentCell.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/text/TextTable.hpp"
#include "platform/text/TextTableBlock.hpp"
#include "platform/views/TextView.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

Font dejaVu(double size) {
    return *Font::make(FontDescriptor("DejaVu Sans", FontWeight::regular, FontSlant::upright),
                       size);
}

// Without a style the paragraph style attribute is left out altogether, not set to null.
AttributeDictionary sized(double size, std::shared_ptr<const ParagraphStyle> style = nullptr) {
    AttributeDictionary attributes{{AttributeName::font, dejaVu(size)}};
    if (style)
        attributes.set(AttributeName::paragraphStyle, std::move(style));
    return attributes;
}

void prose(TextStorage& storage) {
    for (int i = 0; i < 30; ++i)
        storage.append(u"A paragraph of prose long enough to wrap over a few lines of the view, "
                       u"so that pages fall inside paragraphs as well as between them.\n",
                       sized(12));
}

// The spacing puts gaps between lines and paragraphs, so a proposed bottom can also fall where
// there is no line to cut. One style object serves all 40 paragraphs.
void mixedSizesAndSpacing(TextStorage& storage) {
    auto style = std::make_shared<MutableParagraphStyle>();
    style->setLineSpacing(3);
    style->setParagraphSpacing(8);
    style->setParagraphSpacingBefore(5);
    for (int i = 0; i < 20; ++i) {
        storage.append(u"Heading that wraps in the narrow view\n", sized(30, style));
        storage.append(u"Small text under it, also long enough to wrap once or twice here.\n",
                       sized(10, style));
    }
}

// Rows of two cells: a short cell of large type beside a tall cell of many small lines, so
// that a cut moved to one cell's line top may cut a line of the other.
void tableRows(TextStorage& storage) {
    // All sixteen blocks refer to this one table; the row and column given to a block place its
    // paragraph in the grid. A separate table for each row would not test the same layout.
    auto table = std::make_shared<TextTable>();
    table->setNumberOfColumns(2);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 2; ++column) {
            auto cell = std::make_shared<TextTableBlock>(table, row, 1, column, 1);
            cell->setContentWidth(column == 0 ? 120 : 150, TextBlockValueType::absolute);
            cell->setWidth(3, TextBlockValueType::absolute, TextBlockLayer::padding);
            auto style = std::make_shared<MutableParagraphStyle>();
            style->setTextBlocks({cell});
            storage.append(column == 0 ? u"Big cell text\n"
                                       : u"Many small words in the second cell of the row, "
                                         u"wrapping into several short lines.\n",
                           sized(column == 0 ? 26 : 9, style));
        }
    storage.append(u"After the table.", sized(12));
}

// At 300 points the box is higher than the 200-point page of its test case, and far higher than
// the 40 points a bottom may move up there. A bottom deep inside it therefore has to stay where it
// was proposed.
class BoxCell : public TextAttachmentCell {
public:
    Size cellSize() const override { return {40, 300}; }
};

// A picture taller than the allowed part of a page between two lines of text.
void tallPicture(TextStorage& storage) {
    storage.append(u"Before.\n", sized(12));
    auto attachment = std::make_shared<TextAttachment>(std::make_shared<BoxCell>());
    storage.append(u"\uFFFC", {{AttributeName::attachment, attachment}});
    storage.append(u"\nAfter.\n", sized(12));
}

// The starting height of 100 does not matter: sizeToFit runs after the fill, so the bounds cover
// the whole text and the sweep over their height reaches the last line.
std::shared_ptr<TextView> makeView(const std::function<void(TextStorage&)>& fill) {
    auto view = std::make_shared<TextView>(Rect(0, 0, 320, 100));
    view->setTextContainerInset(Size(10, 14));
    fill(*view->textStorage());
    view->sizeToFit();
    return view;
}

// The used rectangles of every line, in the view.
std::vector<Rect> lineRects(TextView& view) {
    std::vector<Rect> rects;
    LayoutManager* manager = view.layoutManager();
    manager->ensureLayout();
    // Layout reports lines in the container's coordinates. Adding the container's origin, which
    // the inset shifts, makes them comparable with page bottoms.
    const Point origin = view.textContainerOrigin();
    manager->enumerateLineFragments(Range(0, view.textStorage()->length()),
                                    [&](Rect, Rect used, TextContainer*, Range, bool&) {
                                        rects.push_back(used.offsetBy(origin.x, origin.y));
                                    });
    return rects;
}

} // namespace

// Every proposed bottom is moved up to a line boundary within the allowed part, never through
// a line, in every kind of text; a line that cannot move whole stays cut where proposed.
TEST(TextViewPrinting, PagesEndBetweenLines) {
    struct Case {
        const char* name;
        std::function<void(TextStorage&)> fill;
        double pageHeight;
    };
    const Case cases[] = {
        {"wrapped prose", prose, 200},
        {"mixed sizes and paragraph spacing", mixedSizesAndSpacing, 150},
        {"table rows of cells side by side", tableRows, 160},
        {"picture taller than the allowed part", tallPicture, 200},
    };
    for (const Case& c : cases) {
        auto view = makeView(c.fill);
        const std::vector<Rect> lines = lineRects(*view);
        ASSERT_GE(lines.size(), 3u) << c.name;
        int moved = 0;
        for (double proposed = 20; proposed < view->bounds().height(); proposed += 3.7) {
            // For a 200-point page proposed to end at 242, top is 42 and limit is 202, so the
            // answer must lie in 202...242. Near the start top stops at 0 while limit may be
            // negative: proposed 20 gives limit -20. No line starts above that, so none may be cut
            // there.
            const double top = std::max(0.0, proposed - c.pageHeight);
            const double limit = proposed - c.pageHeight * 0.2;
            const double bottom = view->adjustPageHeight(top, proposed, limit);
            ASSERT_LE(bottom, proposed) << c.name << " at " << proposed;
            ASSERT_GE(bottom, limit) << c.name << " at " << proposed;
            moved += bottom < proposed ? 1 : 0;
            for (const Rect& line : lines) {
                // The tolerance of 0.01 lets a line touch the page bottom, as it does when the cut
                // falls exactly on its edge, without counting as cut.
                const bool cut = line.minY() < bottom - 0.01 && line.maxY() > bottom + 0.01;
                // Only a line that starts above the limit may be cut, and only as proposed.
                if (cut) {
                    ASSERT_TRUE(line.minY() < limit && bottom == proposed)
                        << c.name << ": the page ending at " << bottom << " (proposed " << proposed
                        << ") cuts the line " << line.minY() << "..." << line.maxY();
                }
            }
        }
        // At least one bottom must really have moved, which shows that the sweep met lines in the
        // way.
        EXPECT_GT(moved, 0) << c.name;
    }
}

TEST(TextViewPrinting, PrintedPagesCoverTheTextOnceAndCutNoLine) {
    auto view = makeView(prose);
    // A new width wraps the text differently, so the height is fitted again before pages are made.
    // The final check compares the last page's bottom with this height.
    view->setFrameSize(Size(451.2756, view->frame().height()));
    view->sizeToFit();
    PrintInfo info;
    info.setHorizontalPagination(PrintInfo::PaginationMode::fit);
    info.setVerticalPagination(PrintInfo::PaginationMode::automatic);
    auto operation = PrintOperation::printOperationWithView(view, info);
    const std::vector<PrintOperation::Page> pages = operation->pages();
    ASSERT_GT(pages.size(), 1u);
    const std::vector<Rect> lines = lineRects(*view);
    // Carries each page's bottom over to be the next page's top. Starting at 0 and ending at the
    // view's height, this chain rules out gaps, overlaps and missing text. Unlike the sweep, the
    // line check in the loop makes no exception, as every line of this prose is low enough to move
    // whole.
    double expectedTop = 0;
    for (const auto& page : pages) {
        EXPECT_DOUBLE_EQ(page.viewRect.minY(), expectedTop);
        for (const Rect& line : lines)
            EXPECT_FALSE(line.minY() < page.viewRect.maxY() - 0.01 &&
                         line.maxY() > page.viewRect.maxY() + 0.01)
                << "page ending at " << page.viewRect.maxY();
        expectedTop = page.viewRect.maxY();
    }
    EXPECT_DOUBLE_EQ(expectedTop, view->bounds().height());
}
