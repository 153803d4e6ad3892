/*
 * Checks how text blocks and table cells turn their margins, borders, padding and content widths
 * into rectangles, how a block is drawn, and how settings are shared. rectForLayout leads from the
 * available rectangle to the content, and boundsRect leads from the laid-out content back to the
 * outer box. Cells of one table depend on each other: the table keeps the column widths that
 * earlier calls gave it, so the order of the rectForLayout calls matters. The expected values
 * follow from adding up the edges.
 */
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextTable.hpp"
#include "platform/text/TextTableBlock.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <sstream>

using namespace platform;

namespace {

constexpr auto absolute = TextBlockValueType::absolute;
constexpr auto percent = TextBlockValueType::percentage;

// Writes a rectangle as (x, y, width, height) for failure messages.
std::string str(const Rect& r) {
    std::ostringstream out;
    out << '(' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
    return out.str();
}

} // namespace

TEST(TextBlock, PlacesContentInsideItsEdges) {
    struct Case {
        const char* name;
        std::function<void(TextBlock&)> configure;
        Rect content;
        Rect bounds; // of content rectangle (content.x, content.y, content.width, 100)
    };
    // inRect (20, 0, 300, 1000); laid out at y 40.
    const auto edges = [](TextBlock& b) {
        // The edges add up to 10 + 2 + 3 = 15 on the left, 4 + 6 = 10 on the right, 5 + 1 = 6 at
        // the top and 8 at the bottom.
        b.setWidth(10, absolute, TextBlockLayer::margin, TextBlockEdge::minX);
        b.setWidth(2, absolute, TextBlockLayer::border, TextBlockEdge::minX);
        b.setWidth(3, absolute, TextBlockLayer::padding, TextBlockEdge::minX);
        b.setWidth(4, absolute, TextBlockLayer::margin, TextBlockEdge::maxX);
        b.setWidth(6, absolute, TextBlockLayer::padding, TextBlockEdge::maxX);
        b.setWidth(5, absolute, TextBlockLayer::margin, TextBlockEdge::minY);
        b.setWidth(1, absolute, TextBlockLayer::padding, TextBlockEdge::minY);
        b.setWidth(8, absolute, TextBlockLayer::margin, TextBlockEdge::maxY);
    };
    // With the edges above, content starts at 20 + 15 = 35 and 40 + 6 = 46 and is 300 - 25 = 275
    // wide. Its height runs to the rectangle's bottom, 1000 - 46 = 954, without taking off the 8
    // below. Bounds add all the edges back: 275 + 25 = 300 wide and 6 + 100 + 8 = 114 high.
    const Case cases[] = {
        {"a new block takes the whole rectangle",
         [](TextBlock&) {},
         {20, 40, 300, 960},
         {20, 40, 300, 100}},
        {"edges; no content width: what is left", edges, {35, 46, 275, 954}, {20, 40, 300, 114}},
        {"absolute content width",
         [&](TextBlock& b) {
             edges(b);
             // The bounds follow the content, not the rectangle: 200 + 25 = 225 wide.
             b.setContentWidth(200, absolute);
         },
         {35, 46, 200, 954},
         {20, 40, 225, 114}},
        {"percentage content width of what the edges leave",
         [&](TextBlock& b) {
             edges(b);
             // Half of the 275 left between the edges is 137.5, not half of the full 300.
             b.setContentWidth(50, percent);
         },
         {35, 46, 137.5, 954},
         {20, 40, 162.5, 114}},
        {"percentage padding of the rectangle's width",
         [](TextBlock& b) {
             // Ten percent of the rectangle's 300 is 30, so content starts at 50 and is 270 wide.
             b.setWidth(10, percent, TextBlockLayer::padding, TextBlockEdge::minX);
         },
         {50, 40, 270, 960},
         {20, 40, 300, 100}},
    };
    const Rect inRect(20, 0, 300, 1000);
    for (const Case& c : cases) {
        TextBlock block;
        c.configure(block);
        // The starting point supplies the y of 40. Its x of 0 does not show in the results, which
        // count from the rectangle's left edge at 20.
        const Rect content = block.rectForLayout({0, 40}, inRect, nullptr, {});
        EXPECT_EQ(content, c.content) << c.name << ": " << str(content);
        // Stands for the text once laid out: the available height is replaced by a used height of
        // 100.
        const Rect laidOut(content.x(), content.y(), content.width(), 100);
        const Rect bounds = block.boundsRect(laidOut, inRect, nullptr, {});
        EXPECT_EQ(bounds, c.bounds) << c.name << ": " << str(bounds);
        // A copy places itself the same way.
        EXPECT_EQ(block.copy()->rectForLayout({0, 40}, inRect, nullptr, {}), c.content) << c.name;
    }
}

TEST(TextTable, PlacesCellsColumnByColumn) {
    struct Case {
        const char* name;
        bool collapses;
        double firstWidth; // 0: no content width
        Rect first, second, firstBounds;
    };
    // Cells: border 1 all round, padding 11 left and right, 6 top and bottom; the second cell
    // 200 wide. Table rectangle (50, 0, 400, 1000); the row starts at y 10.
    const Case cases[] = {
        {"collapsed: one border per column",
         true,
         100,
         {62, 17, 100, 983},
         {185, 17, 200, 983},
         {50, 10, 124, 34}},
        {"separate: two borders per column",
         false,
         100,
         {62, 17, 100, 983},
         {186, 17, 200, 983},
         {50, 10, 124, 34}},
        {"no content width: an even share",
         true,
         0,
         {62, 17, 177, 983},
         {262, 17, 200, 983},
         {50, 10, 201, 34}},
    };
    for (const Case& c : cases) {
        auto table = std::make_shared<TextTable>();
        table->setNumberOfColumns(2);
        table->setCollapsesBorders(c.collapses);
        // The arguments after the table are row, row span, column and column span, so these are
        // two neighbours in one row.
        TextTableBlock first(table, 0, 1, 0, 1), second(table, 0, 1, 1, 1);
        for (TextTableBlock* cell : {&first, &second}) {
            // Without an edge, setWidth sets all four sides. The left and right padding must come
            // after the general 6, which would otherwise replace their 11.
            cell->setWidth(1, absolute, TextBlockLayer::border);
            cell->setWidth(6, absolute, TextBlockLayer::padding);
            cell->setWidth(11, absolute, TextBlockLayer::padding, TextBlockEdge::minX);
            cell->setWidth(11, absolute, TextBlockLayer::padding, TextBlockEdge::maxX);
        }
        if (c.firstWidth > 0)
            first.setContentWidth(c.firstWidth, absolute);
        second.setContentWidth(200, absolute);
        const Rect inRect(50, 0, 400, 1000);
        // The first cell has to be placed before the second, whose x depends on the width the
        // first gave its column.
        const Rect a = first.rectForLayout({0, 10}, inRect, nullptr, {});
        const Rect b = second.rectForLayout({0, 10}, inRect, nullptr, {});
        EXPECT_EQ(a, c.first) << c.name << ": " << str(a);
        EXPECT_EQ(b, c.second) << c.name << ": " << str(b);
        // The bounds include both borders even when they collapse: 177 + 24 = 201, one more than
        // the column's share of 200.
        const Rect bounds =
            first.boundsRect(Rect(a.x(), a.y(), a.width(), 20), inRect, nullptr, {});
        EXPECT_EQ(bounds, c.firstBounds) << c.name << ": " << str(bounds);
        EXPECT_EQ(first.table(), table);
        EXPECT_EQ(TextBlock().table(), nullptr);
    }
}

// Columns stand after the widths the last cells placed there gave them, also when a cell of a
// later row changes a column's width or the table's left edge moved (a table scrolled sideways).
TEST(TextTable, PlacesLaterColumnsAfterChangedWidths) {
    // One call to rectForLayout and the x it must give. The placements form a sequence, and each
    // builds on the widths left by those before it.
    struct Placement {
        std::int64_t column;
        double contentWidth;
        double left; // the table's left edge
        double x;    // the content's left edge expected
    };
    // Border 1 collapsed, padding 10 on each side: a column is its content width + 21 wide.
    const Placement placements[] = {
        {0, 100, 0, 11},    {1, 50, 0, 132},   {2, 30, 0, 203},   // the first row
        {0, 100, 0, 11},    {1, 50, 0, 132},   {2, 30, 0, 203},   // the same again
        {0, 140, 0, 11},    {1, 50, 0, 172},   {2, 30, 0, 243},   // a wider first column
        {0, 140, -25, -14}, {1, 50, -25, 147}, {2, 30, -25, 218}, // scrolled 25 to the left
        {0, 140, -25, -14}, {1, 20, -25, 147}, {2, 30, -25, 188}, // a narrower middle column
        {0, 140, -25, -14}, {2, 30, -25, 188},                    // a row without its middle
    };
    // A single table serves all the placements, since it carries the widths from row to row. The
    // cells are made anew each time.
    auto table = std::make_shared<TextTable>();
    table->setNumberOfColumns(3);
    table->setCollapsesBorders(true);
    for (const Placement& p : placements) {
        TextTableBlock cell(table, 0, 1, p.column, 1);
        cell.setWidth(1, absolute, TextBlockLayer::border);
        cell.setWidth(10, absolute, TextBlockLayer::padding);
        cell.setContentWidth(p.contentWidth, absolute);
        const Rect r = cell.rectForLayout({0, 0}, Rect(p.left, 0, 1000, 1000), nullptr, {});
        EXPECT_EQ(r.x(), p.x) << "column " << p.column << " width " << p.contentWidth << " left "
                              << p.left;
    }
}

TEST(TextTable, AbsurdCellPositionsDoNotFail) {
    auto table = std::make_shared<TextTable>();
    // A negative row becomes 0 and a row span of 0 becomes 1. The huge column and column span must
    // not lead to a huge allocation or overflow; the cell is placed at the rectangle's left edge.
    TextTableBlock far(table, -5, 0, std::int64_t(1) << 40, std::int64_t(1) << 40);
    EXPECT_EQ(far.startingRow(), 0);
    EXPECT_EQ(far.rowSpan(), 1);
    const Rect r = far.rectForLayout({0, 0}, Rect(0, 0, 100, 100), nullptr, {});
    EXPECT_EQ(r.x(), 0);
}

TEST(TextBlock, DrawsBackgroundInsideMarginsThenBorders) {
    // A new image surface is fully transparent, so a pixel that nothing drew on reads as 0.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 12);
    cairo_t* cr = cairo_create(surface);
    TextBlock block;
    // The margin leaves x 4 to 16 and y 4 to 8. The left border covers x 4 to 7 and the right one
    // x 14 to 16, which is where the pixels below are taken.
    block.setWidth(4, absolute, TextBlockLayer::margin);
    block.setWidth(3, absolute, TextBlockLayer::border, TextBlockEdge::minX);
    block.setWidth(2, absolute, TextBlockLayer::border,
                   TextBlockEdge::maxX); // no colour: not drawn
    block.setBackgroundColor(Color::rgb(1, 0, 0));
    block.setBorderColor(Color::rgb(0, 0, 1), TextBlockEdge::minX);
    block.drawBackground(cr, Rect(0, 0, 20, 12), Appearance::light(), {}, nullptr);
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto pixel = [&](int x, int y) { // 0xAARRGGBB
        // Cairo stores ARGB32 as one 32-bit word in native byte order, so reading a whole word
        // gives the same value on any machine.
        return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    };
    EXPECT_EQ(pixel(1, 1), 0x00000000u);  // margin
    EXPECT_EQ(pixel(5, 5), 0xff0000ffu);  // left border, blue
    EXPECT_EQ(pixel(10, 5), 0xffff0000u); // background, red
    EXPECT_EQ(pixel(15, 5), 0xffff0000u); // the uncoloured right border shows the background
    EXPECT_EQ(pixel(17, 5), 0x00000000u); // right margin
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Copies and blocks that took another's settings share them until one is changed; a change
// reaches that block alone, whichever setting it is.
TEST(TextBlock, SharedSettingsChangeForTheChangedBlockAlone) {
    // One entry for each setter, with the variants for one edge and for all edges kept apart. A
    // setter that wrote to the shared settings directly would show up in the original and its
    // copy.
    const std::function<void(TextBlock&)> changes[] = {
        [](TextBlock& b) { b.setContentWidth(40, percent); },
        [](TextBlock& b) { b.setWidth(9, absolute, TextBlockLayer::margin, TextBlockEdge::minY); },
        [](TextBlock& b) { b.setWidth(3, absolute, TextBlockLayer::border); },
        [](TextBlock& b) { b.setBackgroundColor(Color::systemRed()); },
        [](TextBlock& b) { b.setBorderColor(Color::systemRed(), TextBlockEdge::maxX); },
        [](TextBlock& b) { b.setBorderColor(Color::systemRed()); },
        [](TextBlock& b) { b.setVerticalAlignment(TextBlockVerticalAlignment::middle); },
    };
    const Rect inRect(0, 0, 300, 100);
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        TextBlock original;
        original.setWidth(5, absolute, TextBlockLayer::padding);
        original.setBorderColor(Color::systemGreen(), TextBlockEdge::minX);
        const auto copy = original.copy();
        // A cell without a table can still take the settings of a plain block, and with them it
        // lays out to the same rectangle.
        TextTableBlock cell(nullptr, 0, 1, 0, 1);
        cell.shareSettings(original);
        EXPECT_TRUE(cell.sharesSettingsWith(original));
        EXPECT_EQ(cell.rectForLayout({0, 0}, inRect, nullptr, {}),
                  original.rectForLayout({0, 0}, inRect, nullptr, {}));
        changes[i](cell);
        EXPECT_FALSE(cell.sharesSettingsWith(original)) << i;
        // Neither the original nor its copy may show the cell's change. The first five checks and
        // the alignment look for values the changes could have leaked, and the left border colour
        // and the padding of 5 for settings that must survive.
        for (const TextBlock* unchanged : {&original, copy.get()}) {
            EXPECT_FALSE(unchanged->hasContentWidth()) << i;
            EXPECT_EQ(unchanged->width(TextBlockLayer::margin, TextBlockEdge::minY), 0) << i;
            EXPECT_EQ(unchanged->width(TextBlockLayer::border, TextBlockEdge::minX), 0) << i;
            EXPECT_FALSE(unchanged->backgroundColor()) << i;
            EXPECT_FALSE(unchanged->borderColor(TextBlockEdge::maxX)) << i;
            EXPECT_TRUE(unchanged->borderColor(TextBlockEdge::minX)) << i;
            EXPECT_EQ(unchanged->verticalAlignment(), TextBlockVerticalAlignment::top) << i;
            EXPECT_EQ(unchanged->width(TextBlockLayer::padding, TextBlockEdge::maxY), 5) << i;
        }
    }
}
