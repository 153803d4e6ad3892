#include "platform/text/TextTable.hpp"

#include "platform/text/TextTableBlock.hpp"

#include <algorithm>

namespace platform {

namespace {

// Left and right borders and padding of a cell that count toward its column's width.
struct CellChrome {
    double left = 0;  // border + padding before the content
    double right = 0; // padding (+ border without collapsing) after the content
};

CellChrome chromeOf(const TextTableBlock& block, double reference, bool collapses) {
    using enum TextBlockEdge;
    CellChrome chrome;
    chrome.left = block.resolvedWidth(TextBlockLayer::border, minX, reference) +
                  block.resolvedWidth(TextBlockLayer::padding, minX, reference);
    chrome.right = block.resolvedWidth(TextBlockLayer::padding, maxX, reference);
    if (!collapses)
        chrome.right += block.resolvedWidth(TextBlockLayer::border, maxX, reference);
    return chrome;
}

// More columns than any table shows; guards the width list against absurd cell positions.
constexpr std::size_t maxColumns = 1 << 16;

} // namespace

TextTable::TextTable(const TextTable& other)
    : TextBlock(other), numberOfColumns_(other.numberOfColumns_),
      collapsesBorders_(other.collapsesBorders_), hidesEmptyCells_(other.hidesEmptyCells_) {}

double TextTable::placedColumnWidth(std::int64_t column) const {
    if (column < 0 || column >= static_cast<std::int64_t>(columnWidths_.size()))
        return 0;
    return columnWidths_[static_cast<std::size_t>(column)];
}

Rect TextTable::rectForBlock(TextTableBlock& block, Point point, Rect inRect, TextContainer*,
                             Range) {
    const double reference = inRect.width();
    const CellChrome chrome = chromeOf(block, reference, collapsesBorders_);
    const double share =
        reference / static_cast<double>(std::max<std::int64_t>(numberOfColumns_, 1));
    const double contentWidth =
        block.resolvedContentWidth(block.hasContentWidth() ? reference : share,
                                   block.hasContentWidth() ? 0 : chrome.left + chrome.right);

    // Remember this cell's column width; a spanning cell's width goes to its first column. A
    // column number beyond any sensible table is placed after the known columns, unrecorded.
    const auto column = static_cast<std::size_t>(block.startingColumn());
    const std::size_t span = std::min(static_cast<std::size_t>(block.columnSpan()), maxColumns);
    const bool recorded = column < maxColumns;
    if (recorded) {
        if (columnWidths_.size() < column + span)
            columnWidths_.resize(column + span, 0);
        // The left edges after a column whose width changes no longer hold.
        const auto dropLeftsAfter = [&](std::size_t changed) {
            if (columnLefts_.size() > changed + 1)
                columnLefts_.resize(changed + 1);
        };
        const double width = contentWidth + chrome.left + chrome.right;
        if (columnWidths_[column] != width)
            dropLeftsAfter(column);
        columnWidths_[column] = width;
        for (std::size_t i = column + 1; i < column + span; ++i)
            if (columnWidths_[i] != 0) {
                dropLeftsAfter(i);
                columnWidths_[i] = 0;
            }
    }

    // The columns' widths added one at a time from the left edge, as far as this column.
    if (columnLefts_.empty() || columnLeftsOrigin_ != inRect.minX()) {
        columnLefts_.assign(1, inRect.minX());
        columnLeftsOrigin_ = inRect.minX();
    }
    const std::size_t before = std::min(column, columnWidths_.size());
    while (columnLefts_.size() <= before)
        columnLefts_.push_back(columnLefts_.back() + columnWidths_[columnLefts_.size() - 1]);
    const double x = columnLefts_[before];
    const double top = block.resolvedWidth(TextBlockLayer::border, TextBlockEdge::minY, reference) +
                       block.resolvedWidth(TextBlockLayer::padding, TextBlockEdge::minY, reference);
    const double y = point.y + top;
    return Rect(x + chrome.left, y, contentWidth, inRect.maxY() - y);
}

Rect TextTable::boundsRectForBlock(TextTableBlock& block, Rect contentRect, Rect inRect,
                                   TextContainer*, Range) {
    const double reference = inRect.width();
    auto layers = [&](TextBlockEdge edge) {
        return block.resolvedWidth(TextBlockLayer::border, edge, reference) +
               block.resolvedWidth(TextBlockLayer::padding, edge, reference);
    };
    const double left = layers(TextBlockEdge::minX);
    const double right = layers(TextBlockEdge::maxX);
    const double top = layers(TextBlockEdge::minY);
    const double bottom = layers(TextBlockEdge::maxY);
    return Rect(contentRect.x() - left, contentRect.y() - top, contentRect.width() + left + right,
                contentRect.height() + top + bottom);
}

std::shared_ptr<TextBlock> TextTable::copy() const { return std::make_shared<TextTable>(*this); }

} // namespace platform
