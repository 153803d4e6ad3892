/*
 * Checks how a table shares out its width among columns, where it stands in a column container and
 * how far it can scroll. Resolving the table for one cell computes the column widths from the
 * natural, minimum and comfortable lists, stores them with the scroll limit in the table, and
 * writes them into its registered cells. The tests therefore set the lists and the container
 * geometry first, resolve, and then read table and cells. Copying, sharing of cell settings and
 * the rounding helpers are covered as well.
 */
#include "core/layout/ColumnTextContainer.hpp"
#include "core/layout/FlexibleTextTable.hpp"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using platform::Rect;

// Two columns carry 2 × 23 = 46 points of chrome, and the table is one point wider still. So it
// measures 547 at natural widths, 263 at comfortable and 207 at minimum ones.
std::shared_ptr<FlexibleTextTable> twoColumnTable() {
    auto table = std::make_shared<FlexibleTextTable>();
    table->naturalWidths = {200, 300};
    table->minimumWidths = {60, 100};
    table->comfortableWidths = {96, 120};
    table->cellChrome = 23;
    table->setNumberOfColumns(2);
    return table;
}

// The table does not keep its cells alive, so a caller must hold the returned pointer for as long
// as the cell should count.
std::shared_ptr<platform::TextTableBlock> cellOf(const std::shared_ptr<FlexibleTextTable>& table,
                                                 int column) {
    auto cell = std::make_shared<platform::TextTableBlock>(table, 0, 1, column, 1);
    table->addCell(cell);
    return cell;
}

// Gives a column container the room (visibleWidth − 2 × edgeInset) `room`.
void setRoom(ColumnTextContainer& container, double room) {
    // 56 is twice the edge inset of 28. The column inset is the same, so column and room coincide.
    container.setSize({room + 56, 1000});
    container.visibleWidth = room + 56;
    container.edgeInset = 28;
    container.columnInset = 28;
}

struct WidthCase {
    const char* name;
    double room;
    bool topLevel;
    double width;
    std::vector<double> columns;
    double maxScrollOffset;
};

class FlexibleWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(FlexibleWidths, ResolvesWidthColumnsAndScrolling) {
    const WidthCase& c = GetParam();
    auto table = twoColumnTable();
    auto first = cellOf(table, 0);
    auto second = cellOf(table, 1);
    ColumnTextContainer column;
    setRoom(column, c.room);
    platform::TextContainer plain({1000, 1000});
    // At top level the room comes from the column container, and the proposed 2000 is no limit. In
    // the plain container the width of the rectangle itself is the room.
    Rect result = c.topLevel ? table->resolvedTableRect(*first, Rect(0, 5, 2000, 10), &column)
                             : table->resolvedTableRect(*first, Rect(0, 5, c.room, 10), &plain);
    EXPECT_EQ(result.width(), c.width);
    EXPECT_EQ(table->resolvedWidths, c.columns);
    EXPECT_EQ(table->maxScrollOffset, c.maxScrollOffset);
    EXPECT_EQ(first->contentWidth(), c.columns[0]);
    // Resolving through the first cell alone has set the second one too.
    EXPECT_EQ(second->contentWidth(), c.columns[1]);
}

// Chrome and the extra point take 47 off the room. "shrinks" leaves 353, which lies 0.568 of the
// way from the minimum sum 160 to the natural 500: 139.5 and 213.5, cut to 139 and 213. "scrolls"
// leaves 103, less than 160, so the comfortable widths apply and 263 − 150 = 113 is scrolled.
// "nestedScales" has the same 103 but scales the minimums down: 38.6 and 64.4, cut to 38 and 64.
INSTANTIATE_TEST_SUITE_P(Cases, FlexibleWidths,
                         ::testing::Values(WidthCase{"fits", 600, true, 547, {200, 300}, 0},
                                           WidthCase{"shrinks", 400, true, 400, {139, 213}, 0},
                                           WidthCase{"scrolls", 150, true, 263, {96, 120}, 113},
                                           WidthCase{"nestedScales", 150, false, 150, {38, 64}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PlacementCase {
    const char* name;
    double natural; // one column; chrome 0, so the table is natural + 1 wide
    double x;
    double maxScrollOffset;
};

class FlexiblePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(FlexiblePlacement, StandsInTheColumnCentredOrAtTheEdge) {
    auto table = std::make_shared<FlexibleTextTable>();
    table->naturalWidths = {GetParam().natural - 1};
    table->minimumWidths = {GetParam().natural - 1};
    table->comfortableWidths = {GetParam().natural - 1};
    ColumnTextContainer container({920, 1000});
    container.edgeInset = 28;
    container.columnInset = 100;
    container.visibleWidth = 920;
    auto cell = cellOf(table, 0);
    // Set before resolving, so the cases that cannot scroll also show that the offset does not
    // move them.
    table->scrollOffset = 50;
    Rect rect = table->resolvedTableRect(*cell, Rect(0, 0, 920, 10), &container);
    EXPECT_EQ(table->maxScrollOffset, GetParam().maxScrollOffset);
    EXPECT_EQ(rect.x(), GetParam().x - std::min(50.0, GetParam().maxScrollOffset));
}

// The column is 720 wide and the room 920 − 56 = 864. A table of 547 fits the column and starts at
// its inset, 100. One of 800 fits only the room and is centred: (920 − 800) / 2 = 60. One of 1000
// starts at the edge inset and scrolls by 1000 − 864 = 136; the offset of 50 then puts it at 28 −
// 50 = −22.
INSTANTIATE_TEST_SUITE_P(Cases, FlexiblePlacement,
                         ::testing::Values(PlacementCase{"narrow", 547, 100, 0},
                                           PlacementCase{"centred", 800, 60, 0},
                                           PlacementCase{"scrolling", 1000, 28, 136}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FlexibleTextTable, WithoutColumnsPassesTheRectangleThrough) {
    FlexibleTextTable table;
    auto cell = std::make_shared<platform::TextTableBlock>(nullptr, 0, 1, 0, 1);
    platform::TextContainer container({100, 100});
    EXPECT_EQ(table.resolvedTableRect(*cell, Rect(3, 4, 50, 60), &container), Rect(3, 4, 50, 60));
}

TEST(FlexibleTextTable, ScrollOffsetIsCutWhenTheRoomGrows) {
    auto table = twoColumnTable();
    auto cell = cellOf(table, 0);
    ColumnTextContainer narrow;
    setRoom(narrow, 150);
    table->resolvedTableRect(*cell, Rect(0, 0, 300, 10), &narrow);
    // Within the limit of 263 − 150 = 113 for the narrow room, but over the 263 − 200 = 63 of the
    // wider one.
    table->scrollOffset = 100;
    ColumnTextContainer wider;
    setRoom(wider, 200);
    table->resolvedTableRect(*cell, Rect(0, 0, 300, 10), &wider);
    EXPECT_EQ(table->maxScrollOffset, 63);
    EXPECT_EQ(table->scrollOffset, 63);
}

TEST(FlexibleTextTable, WithoutMinimumsCellsKeepTheirWidthsWhileTheTableFitsTheRoom) {
    auto table = twoColumnTable();
    table->minimumWidths.clear();
    auto cell = cellOf(table, 0);
    cell->setContentWidth(77, platform::TextBlockValueType::absolute);
    platform::TextContainer plain({1000, 1000});
    // With no minimum widths the table takes the proposed 300 as it is and resolves no columns,
    // although natural widths are still set.
    Rect rect = table->resolvedTableRect(*cell, Rect(0, 0, 300, 10), &plain);
    EXPECT_EQ(rect.width(), 300);
    EXPECT_TRUE(table->resolvedWidths.empty());
    EXPECT_EQ(cell->contentWidth(), 77);
}

TEST(FlexibleTextTable, LeavesACellOutsideTheResolvedColumnsAlone) {
    auto table = twoColumnTable();
    // Column 5 has no entry among the two resolved widths, so there is nothing to write into this
    // cell even though the table is resolved through it.
    auto stray = std::make_shared<platform::TextTableBlock>(table, 0, 1, 5, 1);
    stray->setContentWidth(12, platform::TextBlockValueType::percentage);
    ColumnTextContainer column;
    setRoom(column, 600);
    table->resolvedTableRect(*stray, Rect(0, 0, 600, 10), &column);
    EXPECT_EQ(stray->contentWidth(), 12);
    EXPECT_EQ(stray->contentWidthValueType(), platform::TextBlockValueType::percentage);
}

TEST(FlexibleTextTable, ACopyHasTheWidthsButNoScrollingAndNoCells) {
    auto table = twoColumnTable();
    table->indent = 12;
    table->isTopLevel = false;
    auto cell = cellOf(table, 0);
    table->scrollOffset = 30;
    auto copy = std::dynamic_pointer_cast<FlexibleTextTable>(table->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->naturalWidths, table->naturalWidths);
    EXPECT_EQ(copy->minimumWidths, table->minimumWidths);
    EXPECT_EQ(copy->comfortableWidths, table->comfortableWidths);
    EXPECT_EQ(copy->cellChrome, 23);
    EXPECT_EQ(copy->indent, 12);
    EXPECT_FALSE(copy->isTopLevel);
    EXPECT_EQ(copy->numberOfColumns(), 2);
    EXPECT_EQ(copy->scrollOffset, 0);
    EXPECT_EQ(copy->resolvedWidth, -1);
    EXPECT_TRUE(copy->cells().empty());
}

// Cells that share their settings (a rendered table's cells of one column do) take a resolved
// width each, and share the changed settings afterwards instead of a copy each.
TEST(FlexibleTextTable, CellsOfAColumnKeepSharingTheirSettingsThroughAWidthChange) {
    auto table = twoColumnTable();
    platform::TextBlock columnSettings[2];
    columnSettings[0].setContentWidth(200, platform::TextBlockValueType::absolute);
    columnSettings[1].setContentWidth(300, platform::TextBlockValueType::absolute);
    std::vector<std::shared_ptr<platform::TextTableBlock>> cells;
    // Cells are stored row by row, so cells[0] and cells[1] are the first row and serve below as
    // the reference for their columns.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column) {
            auto cell = std::make_shared<platform::TextTableBlock>(table, row, 1, column, 1);
            cell->shareSettings(columnSettings[column]);
            table->addCell(cell);
            cells.push_back(cell);
        }
    ColumnTextContainer narrow;
    setRoom(narrow, 300);
    table->resolvedTableRect(*cells[0], Rect(0, 0, 300, 10), &narrow);
    ASSERT_EQ(table->resolvedWidths.size(), 2u);
    // Guards the checks below: if the width stayed at 200, nothing would change and the sharing
    // would prove nothing. Here 300 − 47 = 253 gives 98 and 154.
    ASSERT_NE(table->resolvedWidths[0], 200);
    for (const auto& cell : cells) {
        const std::size_t column = std::size_t(cell->startingColumn());
        EXPECT_EQ(cell->contentWidth(), table->resolvedWidths[column]);
        EXPECT_TRUE(cell->sharesSettingsWith(*cells[column]));
        EXPECT_FALSE(cell->sharesSettingsWith(columnSettings[column]));
    }
    EXPECT_FALSE(cells[0]->sharesSettingsWith(*cells[1]));
    // The change went into new settings for the cells; the ones they started from keep their
    // width.
    EXPECT_EQ(columnSettings[0].contentWidth(), 200);
}

// The table lists each live cell once, where it was first added.
TEST(FlexibleTextTable, ListsEachLiveCellOnceInTheOrderAdded) {
    auto table = twoColumnTable();
    auto first = cellOf(table, 0);
    auto gone = cellOf(table, 1);
    auto second = cellOf(table, 1);
    table->addCell(first);
    table->addCell(second);
    table->addCell(second);
    // Drops the last owner of the middle cell, so the list must skip it and close the gap.
    gone.reset();
    const auto cells = table->cells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], first);
    EXPECT_EQ(cells[1], second);
}

TEST(FlexibleTextTable, DistributesScaledWidthsOfAtLeastOnePoint) {
    // The shares follow the second list: 5 × 10/11 = 4.5 is cut to 4, and 5 × 1/11 = 0.45 is
    // raised to 1.
    EXPECT_EQ(FlexibleTextTable::distributedWidths({50, 50}, {10, 1}, 5),
              (std::vector<double>{4, 1}));
    // Weights that add up to zero and a negative total still give 1 per column.
    EXPECT_EQ(FlexibleTextTable::distributedWidths({50, 50}, {0, 0}, -3),
              (std::vector<double>{1, 1}));
    // The third width has no partner in the shorter list, so the result has two columns, each
    // halfway between its pair.
    EXPECT_EQ(FlexibleTextTable::interpolatedWidths({10, 20, 30}, {20, 40}, 0.5),
              (std::vector<double>{15, 30}));
}

} // namespace
} // namespace quillmere
