#pragma once

#include "platform/text/TextBlock.hpp"
#include "platform/text/TextTable.hpp"

#include <cstdint>
#include <memory>

namespace platform {

// One cell of a table: a text block that knows its table and where it sits in it. Its
// placement is its table's (rectForLayout and boundsRect ask the table); without a table it is
// placed as a plain block. Rows and columns count from 0; spans are at least 1.
class TextTableBlock : public TextBlock {
public:
    TextTableBlock(std::shared_ptr<TextTable> table, std::int64_t startingRow, std::int64_t rowSpan,
                   std::int64_t startingColumn, std::int64_t columnSpan);
    TextTableBlock(const TextTableBlock&) = default;

    std::shared_ptr<TextTable> table() const override { return table_; }
    std::int64_t startingRow() const { return startingRow_; }
    std::int64_t rowSpan() const { return rowSpan_; }
    std::int64_t startingColumn() const { return startingColumn_; }
    std::int64_t columnSpan() const { return columnSpan_; }

    Rect rectForLayout(Point point, Rect inRect, TextContainer* container,
                       Range characterRange) override;
    Rect boundsRect(Rect contentRect, Rect inRect, TextContainer* container,
                    Range characterRange) override;

    // A new cell of the same table, at the same place, with the same settings.
    std::shared_ptr<TextBlock> copy() const override;

private:
    std::shared_ptr<TextTable> table_; // shared with the other cells; may be null
    std::int64_t startingRow_;
    std::int64_t rowSpan_;
    std::int64_t startingColumn_;
    std::int64_t columnSpan_;
};

} // namespace platform
