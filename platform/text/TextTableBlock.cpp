/*
 * Answers a cell's two placement questions, content rectangle and bounds, by handing them to its
 * table together with the cell itself, from which the table reads column, span and widths.
 */
#include "platform/text/TextTableBlock.hpp"

#include <algorithm>

namespace platform {

// Out-of-range values are clamped, not rejected: row -2 becomes 0 and a span of 0 becomes 1. The
// table relies on this when it casts column and span to unsigned sizes.
TextTableBlock::TextTableBlock(std::shared_ptr<TextTable> table, std::int64_t startingRow,
                               std::int64_t rowSpan, std::int64_t startingColumn,
                               std::int64_t columnSpan)
    : table_(std::move(table)), startingRow_(std::max<std::int64_t>(startingRow, 0)),
      rowSpan_(std::max<std::int64_t>(rowSpan, 1)),
      startingColumn_(std::max<std::int64_t>(startingColumn, 0)),
      columnSpan_(std::max<std::int64_t>(columnSpan, 1)) {}

Rect TextTableBlock::rectForLayout(Point point, Rect inRect, TextContainer* container,
                                   Range characterRange) {
    if (!table_)
        return TextBlock::rectForLayout(point, inRect, container, characterRange);
    return table_->rectForBlock(*this, point, inRect, container, characterRange);
}

Rect TextTableBlock::boundsRect(Rect contentRect, Rect inRect, TextContainer* container,
                                Range characterRange) {
    if (!table_)
        return TextBlock::boundsRect(contentRect, inRect, container, characterRange);
    return table_->boundsRectForBlock(*this, contentRect, inRect, container, characterRange);
}

std::shared_ptr<TextBlock> TextTableBlock::copy() const {
    // Copying the pointer leaves both cells on one table.
    return std::make_shared<TextTableBlock>(*this);
}

} // namespace platform
