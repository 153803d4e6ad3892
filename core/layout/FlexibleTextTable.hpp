#pragma once
// A rendered table that decides afresh, at every layout of one of its cells, how wide it is,
// where it stands and how wide each column's content is: natural widths when they fit, widths
// shrunk toward per-column minimums when the room is smaller, and, for a table directly in the
// reading column whose minimums do not fit, comfortable widths with a horizontal scroll offset.

#include "platform/text/TextTable.hpp"
#include "platform/text/TextTableBlock.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

class FlexibleTextTable : public platform::TextTable {
public:
    FlexibleTextTable() = default;

    std::vector<double> naturalWidths;     // natural content width per column (no chrome)
    std::vector<double> minimumWidths;     // content width below which a top-level table scrolls
    std::vector<double> comfortableWidths; // widths used when the minimums do not fit
    double cellChrome = 0;      // width each column adds around its content (padding and a border)
    double indent = 0;          // indent from the left edge of the table's room
    bool isTopLevel = true;     // in no other text block: may use the visible width
    double scrollOffset = 0;    // points the table is moved left
    double maxScrollOffset = 0; // largest useful scrollOffset, from the last resolution
    double resolvedWidth = -1;  // total width of the last resolution; -1 forces the first
    double unscrolledLeft = 0;  // left edge of the table at offset 0, from the last resolution
    std::vector<double> resolvedWidths; // content width per column from the last resolution

    // The table's cell blocks, held weakly; the table sets their content widths.
    void addCell(const std::shared_ptr<platform::TextTableBlock>& cell);
    std::vector<std::shared_ptr<platform::TextTableBlock>> cells() const;

    // The table's rectangle for laying out cell `block` in `inRect` (see the class comment);
    // also updates maxScrollOffset, clamps scrollOffset and, when the width changed, the
    // column widths of every registered cell.
    platform::Rect resolvedTableRect(platform::TextTableBlock& block, platform::Rect inRect,
                                     platform::TextContainer* container);

    static std::vector<double> distributedWidths(const std::vector<double>& preferred,
                                                 const std::vector<double>& minimum,
                                                 double available);
    static std::vector<double> interpolatedWidths(const std::vector<double>& from,
                                                  const std::vector<double>& to, double fraction);
    void applyResolvedWidth(platform::TextTableBlock& block) const;

    platform::Rect rectForBlock(platform::TextTableBlock& block, platform::Point point,
                                platform::Rect inRect, platform::TextContainer* container,
                                platform::Range characterRange) override;
    platform::Rect boundsRectForBlock(platform::TextTableBlock& block, platform::Rect contentRect,
                                      platform::Rect inRect, platform::TextContainer* container,
                                      platform::Range characterRange) override;
    // A table with the same widths, chrome, indent and level, unscrolled and without cells.
    std::shared_ptr<platform::TextBlock> copy() const override;

private:
    struct CopyTag {};

    // The total of a width list, kept from one cell's resolution to the next: every cell of a
    // table resolves, and adding up a list of thousands of columns per cell made the layout of
    // a wide table grow with the square of its columns. The list's buffer, length and end values
    // identify the version summed; the lists are filled by the renderer (or replaced) before
    // layout, not edited in place between the layouts of two cells.
    struct CachedSum {
        const double* data = nullptr;
        std::size_t size = 0;
        double first = 0;
        double last = 0;
        double total = 0;
        bool valid = false;
    };
    static double cachedSum(const std::vector<double>& values, CachedSum& cache);
    CachedSum naturalSum_;
    CachedSum minimumSum_;
    CachedSum comfortableSum_;

    FlexibleTextTable(const FlexibleTextTable& other, CopyTag);

    // The last change of a column's content width: cells that shared the settings of `before`
    // take those of `after` instead of a copy of their own each.
    struct WidthChange {
        platform::TextBlock before;
        platform::TextBlock after;
        double width = 0;
    };
    mutable std::vector<std::optional<WidthChange>> widthChanges_; // by column

    // In the order added, a cell added again listed again: cells() leaves out the repeats, so
    // that registering costs a large table's cells nothing beyond this entry.
    std::vector<std::weak_ptr<platform::TextTableBlock>> cells_;
};

} // namespace quillmere
