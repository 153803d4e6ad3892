/*
 * Narrows the rectangle offered to a text block to the reading column before the base class lays
 * the block out, and paints one kind of block as a rounded fill. Layout and bounds go through the
 * same helper, so both work from the same column. Painting takes the finished frame and subtracts
 * the margins.
 */
#include "core/layout/ColumnTextBlock.hpp"

#include "core/layout/ColumnTextContainer.hpp"
#include "platform/graphics/Drawing.hpp"

namespace quillmere {

using platform::Rect;
using platform::TextBlockEdge;
using platform::TextBlockLayer;

namespace {

// The rectangle a block is laid out in: clamped to the column in a column container.
Rect columnInRect(Rect inRect, platform::TextContainer* container) {
    // Padding 0 puts the block's edges on the column itself. A null container fails the cast too
    // and leaves the rectangle as it came.
    if (auto* column = dynamic_cast<ColumnTextContainer*>(container))
        return column->columnRect(inRect, 0);
    return inRect;
}

} // namespace

Rect ColumnTextBlock::rectForLayout(platform::Point point, Rect inRect,
                                    platform::TextContainer* container,
                                    platform::Range characterRange) {
    return TextBlock::rectForLayout(point, columnInRect(inRect, container), container,
                                    characterRange);
}

Rect ColumnTextBlock::boundsRect(Rect contentRect, Rect inRect, platform::TextContainer* container,
                                 platform::Range characterRange) {
    return TextBlock::boundsRect(contentRect, columnInRect(inRect, container), container,
                                 characterRange);
}

std::shared_ptr<platform::TextBlock> ColumnTextBlock::copy() const {
    return std::make_shared<ColumnTextBlock>(*this);
}

void RoundedTextBlock::drawBackground(cairo_t* cr, Rect frame,
                                      const platform::Appearance& appearance, platform::Range,
                                      platform::LayoutManager*) {
    double a = width(TextBlockLayer::margin, TextBlockEdge::minX);
    double b = width(TextBlockLayer::margin, TextBlockEdge::maxX);
    double c = width(TextBlockLayer::margin, TextBlockEdge::minY);
    double d = width(TextBlockLayer::margin, TextBlockEdge::maxY);
    // With margins of 10 on the left and 20 on the right, a frame 100 wide gives a fill 70 wide
    // that starts 10 in.
    Rect fill(frame.x() + a, frame.y() + c, frame.width() - (a + b), frame.height() - (c + d));
    platform::fillRoundedRect(cr, fill, cornerRadius, cornerRadius, fillColor, appearance);
}

// Overridden again because the inherited copy would build a plain ColumnTextBlock and lose the
// fill and the radius.
std::shared_ptr<platform::TextBlock> RoundedTextBlock::copy() const {
    return std::make_shared<RoundedTextBlock>(*this);
}

} // namespace quillmere
