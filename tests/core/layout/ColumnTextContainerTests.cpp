/*
 * Checks how text is kept inside a column of a wider container, and how text blocks place and
 * paint themselves. The container cuts proposed line rectangles to the column but leaves lines in
 * text blocks uncut, because a column block narrows its own rectangle instead. The expected
 * numbers follow from the visible width, the column inset on both sides and the padding. Painting
 * is checked by recording cairo drawing and measuring its extent.
 */
#include "core/layout/ColumnTextBlock.hpp"
#include "core/layout/ColumnTextContainer.hpp"

#include "platform/graphics/Font.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextStorage.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

namespace quillmere {
namespace {

using platform::Rect;

struct ClampCase {
    const char* name;
    double visibleWidth, columnInset, slack;
    Rect proposed;
    double padding;
    Rect expected;
};

class ColumnClamp : public ::testing::TestWithParam<ClampCase> {};

// The container is wider than the visible area by the slack on both sides, so the column starts at
// slack + columnInset − padding. Only x and width may change; y and height pass through.
TEST_P(ColumnClamp, ClampsToTheColumnWidenedByThePadding) {
    const ClampCase& c = GetParam();
    ColumnTextContainer container({c.visibleWidth + 2 * c.slack, 1000});
    container.visibleWidth = c.visibleWidth;
    container.columnInset = c.columnInset;
    container.edgeInset = 999; // plays no part in the clamp
    container.slack = c.slack;
    EXPECT_EQ(container.columnRect(c.proposed, c.padding), c.expected);
}

// In "wider" the column runs from 50 + 140 − 5 = 185 to 50 + 1000 − 140 + 5 = 915, which is 730
// wide. A line starting right of the column keeps its x and gets width 0. In "narrowArea" the two
// insets, 240, exceed the visible 200: the column shrinks to nothing and the padding alone leaves
// 10 points from 115.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnClamp,
    ::testing::Values(
        ClampCase{"wider", 1000, 140, 50, Rect(0, 7, 1100, 20), 5, Rect(185, 7, 730, 20)},
        ClampCase{"inside", 1000, 140, 50, Rect(300, 7, 100, 20), 5, Rect(300, 7, 100, 20)},
        ClampCase{"rightOfColumn", 1000, 140, 0, Rect(900, 0, 50, 10), 5, Rect(900, 0, 0, 10)},
        ClampCase{"narrowArea", 200, 120, 0, Rect(0, 0, 200, 10), 5, Rect(115, 0, 10, 10)},
        ClampCase{"beforeGeometry", 0, 0, 0, Rect(0, 0, 500, 10), 5, Rect(0, 0, 5, 10)}),
    [](const auto& info) { return std::string(info.param.name); });

// A column container in a text system, with ordinary and block paragraphs.
struct ColumnSystem {
    std::shared_ptr<platform::TextStorage> storage = std::make_shared<platform::TextStorage>();
    std::shared_ptr<platform::LayoutManager> layoutManager =
        std::make_shared<platform::LayoutManager>();
    std::shared_ptr<ColumnTextContainer> container =
        std::make_shared<ColumnTextContainer>(platform::Size{1000, 1e7});

    ColumnSystem() {
        layoutManager->setBackgroundLayoutEnabled(false);
        storage->addLayoutManager(layoutManager);
        layoutManager->addTextContainer(container);
        container->visibleWidth = 1000;
        container->columnInset = 140;
        container->edgeInset = 28;
    }
};

TEST(ColumnTextContainer, LeavesParagraphsInTextBlocksToTheirBlocks) {
    ColumnSystem s;
    auto style = std::make_shared<platform::MutableParagraphStyle>();
    style->setTextBlocks({std::make_shared<platform::TextBlock>()});
    s.storage->append(u"plain\n", {});
    // The first paragraph fills units 0 to 5 and this one 6 to 14, so index 6 below lies in the
    // block and 15 is just past the end.
    s.storage->append(u"in block\n", {{platform::AttributeName::paragraphStyle, style}});
    Rect remaining(1, 2, 3, 4);
    Rect proposed(0, 0, 1000, 10);
    EXPECT_EQ(
        s.container->lineFragmentRect(proposed, 0, platform::WritingDirection::natural, &remaining),
        Rect(135, 0, 730, 10));
    EXPECT_EQ(remaining, Rect::zero());
    EXPECT_EQ(
        s.container->lineFragmentRect(proposed, 6, platform::WritingDirection::natural, nullptr),
        proposed);
    // Past the end of the text there is no style: clamped.
    EXPECT_EQ(
        s.container->lineFragmentRect(proposed, 15, platform::WritingDirection::natural, nullptr),
        Rect(135, 0, 730, 10));
}

TEST(ColumnTextContainer, ClampsWithoutATextSystem) {
    ColumnTextContainer container({400, 100});
    container.visibleWidth = 400;
    container.columnInset = 50;
    Rect remaining(1, 1, 1, 1);
    // The padding is 5 without being set here: the line starts at 50 − 5 = 45 and is 400 − 2 × 50
    // + 2 × 5 = 310 wide.
    EXPECT_EQ(container.lineFragmentRect(Rect(0, 3, 400, 12), 0,
                                         platform::WritingDirection::natural, &remaining),
              Rect(45, 3, 310, 12));
    EXPECT_EQ(remaining, Rect::zero());
}

TEST(ColumnTextBlock, PlacesItselfInTheColumnOnlyInAColumnContainer) {
    ColumnTextBlock block;
    block.setWidth(10, platform::TextBlockValueType::absolute, platform::TextBlockLayer::padding);
    ColumnTextContainer column({1000, 100});
    column.visibleWidth = 1000;
    column.columnInset = 140;
    platform::TextContainer plain({1000, 100});
    platform::TextBlock base;
    base.setWidth(10, platform::TextBlockValueType::absolute, platform::TextBlockLayer::padding);
    Rect in(0, 0, 1000, 500);
    // The block's column is 140 to 860, without the line padding that widens it for plain lines.
    // The block padding of 10 comes off both sides, giving x 150 and width 700. The top moves from
    // 20 to 30, which leaves 470 of the height of 500.
    EXPECT_EQ(block.rectForLayout({0, 20}, in, &column, {0, 1}), Rect(150, 30, 700, 470));
    // The way back from content to outer bounds: 10 points are added on each side, so 150 becomes
    // 140 and 700 becomes 720.
    EXPECT_EQ(block.boundsRect(Rect(150, 30, 700, 40), in, &column, {0, 1}),
              Rect(140, 20, 720, 60));
    EXPECT_EQ(block.rectForLayout({0, 20}, in, &plain, {0, 1}),
              base.rectForLayout({0, 20}, in, &plain, {0, 1}));
    // A nested block already inside the column is placed exactly as by the base class.
    Rect inside(200, 0, 300, 500);
    EXPECT_EQ(block.rectForLayout({200, 0}, inside, &column, {0, 1}),
              base.rectForLayout({200, 0}, inside, &column, {0, 1}));
    EXPECT_EQ(block.table(), nullptr);
}

Rect inkOf(const std::function<void(cairo_t*)>& draw) {
    // Null extents make the recording surface unbounded, so paint outside the expected area is
    // measured too instead of being cut off.
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    double x, y, w, h;
    cairo_recording_surface_ink_extents(surface, &x, &y, &w, &h);
    cairo_surface_destroy(surface);
    return Rect(x, y, w, h);
}

TEST(RoundedTextBlock, FillsInsideItsMarginsAndCopiesKeepTheLook) {
    RoundedTextBlock block;
    EXPECT_EQ(block.cornerRadius, 7);
    block.fillColor = platform::Color::rgb(1, 0, 0);
    block.cornerRadius = 3;
    block.setWidth(4, platform::TextBlockValueType::absolute, platform::TextBlockLayer::margin);
    block.setBackgroundColor(platform::Color::rgb(0, 1, 0)); // never painted
    block.setWidth(2, platform::TextBlockValueType::absolute, platform::TextBlockLayer::border);
    block.setBorderColor(platform::Color::rgb(0, 0, 1));
    auto draw = [](platform::TextBlock& b) {
        return inkOf([&](cairo_t* cr) {
            b.drawBackground(cr, Rect(0, 0, 100, 50), platform::Appearance::light(), {0, 1},
                             nullptr);
        });
    };
    // The margin of 4 comes off each side: 100 − 8 = 92 and 50 − 8 = 42. The border of 2 does not
    // shrink the fill further.
    EXPECT_EQ(draw(block), Rect(4, 4, 92, 42));
    auto copy = std::dynamic_pointer_cast<RoundedTextBlock>(block.copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->fillColor, block.fillColor);
    EXPECT_EQ(copy->cornerRadius, 3);
    EXPECT_EQ(draw(*copy), Rect(4, 4, 92, 42));
    EXPECT_TRUE(std::dynamic_pointer_cast<ColumnTextBlock>(ColumnTextBlock().copy()));
}

} // namespace
} // namespace quillmere
