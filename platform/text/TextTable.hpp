#pragma once

#include "platform/text/TextBlock.hpp"

#include <cstdint>
#include <vector>

namespace platform {

class TextTableBlock;

// A table: a text block whose cells are TextTableBlocks of consecutive paragraphs. The table
// itself is in no paragraph's textBlocks; it is reached through its cells (TextTableBlock::
// table()), and the placement of each cell is the table's to decide (rectForBlock,
// boundsRectForBlock), so a subclass can place its cells its own way.
//
// Base placement. inRect is the table's rectangle (its minX is the table's left edge). A
// column is as wide as its cells' content width plus their left and right padding plus one
// border width when borders collapse (the left one), two without collapsing; the table
// remembers the width of each column from the last cell it placed there, so the cells of a row,
// placed left to right, line up after the ones before them. A cell's content rectangle starts
// at inRect.minX + the widths of the columns before it + its own left border and padding, at
// point.y (the row's top) + its top border and padding, as wide as its content width, and
// reaches down to inRect.maxY. A cell without a content width gets an even share of the
// table: inRect.width / numberOfColumns less its own padding and borders. Cell margins play no
// part. With collapsing borders, the bounds of neighbouring cells overlap by one border width;
// the layout manager lets rows overlap the same way.
class TextTable : public TextBlock {
public:
    TextTable() = default;
    TextTable(const TextTable& other);

    std::int64_t numberOfColumns() const { return numberOfColumns_; }
    void setNumberOfColumns(std::int64_t count) { numberOfColumns_ = count < 0 ? 0 : count; }
    bool collapsesBorders() const { return collapsesBorders_; }
    void setCollapsesBorders(bool value) { collapsesBorders_ = value; }
    bool hidesEmptyCells() const { return hidesEmptyCells_; }
    void setHidesEmptyCells(bool value) { hidesEmptyCells_ = value; }

    // The content rectangle of a cell laid out at point (the row's top) in inRect.
    virtual Rect rectForBlock(TextTableBlock& block, Point point, Rect inRect,
                              TextContainer* container, Range characterRange);
    // The cell's bounds rectangle: contentRect grown by its borders and padding.
    virtual Rect boundsRectForBlock(TextTableBlock& block, Rect contentRect, Rect inRect,
                                    TextContainer* container, Range characterRange);

    // A new table with the same settings (the remembered column widths are not copied).
    std::shared_ptr<TextBlock> copy() const override;

    // The width of a column as the last cell placed there gave it (0 before any).
    double placedColumnWidth(std::int64_t column) const;

private:
    std::int64_t numberOfColumns_ = 0;
    bool collapsesBorders_ = false;
    bool hidesEmptyCells_ = false;
    std::vector<double> columnWidths_; // points, per column, from the last cell placed there
    // Left edges of the columns for the last inRect.minX: columnLefts_[i] is that minX plus the
    // widths of columns 0 ... i - 1, added one at a time. Entries past the first column whose
    // width changed since are stale; the cells of a row, placed left to right, extend it by one
    // addition each instead of adding up every column before them.
    std::vector<double> columnLefts_;
    double columnLeftsOrigin_ = 0;
};

} // namespace platform
