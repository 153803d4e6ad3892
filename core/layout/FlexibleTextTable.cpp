/*
 * Fits a table's columns to the room its container offers and places the table, scrolled sideways
 * if it is too wide. Both block callbacks first resolve the table's rectangle, then hand it to the
 * base class in place of the one they were given. Resolving also updates state kept on the table:
 * the column widths, which are written into the cells, the scroll limit and offset, and the
 * unscrolled left edge.
 */
#include "core/layout/FlexibleTextTable.hpp"

#include "core/layout/ColumnTextContainer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_set>

namespace quillmere {

using platform::Rect;

namespace {

double sum(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0);
}

} // namespace

// Takes over the width inputs and placement settings but not the cell list, resolved widths or
// scroll position; cells of the copy have to be registered through addCell.
FlexibleTextTable::FlexibleTextTable(const FlexibleTextTable& other, CopyTag)
    : TextTable(other), naturalWidths(other.naturalWidths), minimumWidths(other.minimumWidths),
      comfortableWidths(other.comfortableWidths), cellChrome(other.cellChrome),
      indent(other.indent), isTopLevel(other.isTopLevel) {
    setNumberOfColumns(std::int64_t(naturalWidths.size()));
}

void FlexibleTextTable::addCell(const std::shared_ptr<platform::TextTableBlock>& cell) {
    if (!cell)
        return;
    // Held weakly, so the table does not keep its cells alive; expired and repeated entries stay
    // in the list and are filtered out by cells().
    cells_.push_back(cell);
}

std::vector<std::shared_ptr<platform::TextTableBlock>> FlexibleTextTable::cells() const {
    std::vector<std::shared_ptr<platform::TextTableBlock>> live;
    // A cell added more than once is listed where it was added first. The cells listed are
    // alive (held in `live`), so their addresses tell them apart.
    std::unordered_set<const platform::TextTableBlock*> listed;
    listed.reserve(cells_.size());
    for (const auto& weak : cells_)
        if (auto cell = weak.lock())
            if (listed.insert(cell.get()).second)
                live.push_back(std::move(cell));
    return live;
}

// The total is asked for on every block callback, so it is added up again only when the buffer,
// the size or an end value differs. Empty input returns early because front() and back() need an
// element.
double FlexibleTextTable::cachedSum(const std::vector<double>& values, CachedSum& cache) {
    if (values.empty())
        return 0;
    // Bitwise comparison of the end values, so that a NaN still matches itself.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!cache.valid || cache.data != values.data() || cache.size != values.size() ||
        !same(cache.first, values.front()) || !same(cache.last, values.back())) {
        cache.data = values.data();
        cache.size = values.size();
        cache.first = values.front();
        cache.last = values.back();
        cache.total = sum(values);
        cache.valid = true;
    }
    return cache.total;
}

Rect FlexibleTextTable::resolvedTableRect(platform::TextTableBlock& block, Rect inRect,
                                          platform::TextContainer* container) {
    if (naturalWidths.empty())
        return inRect;
    // Width that is not column content: 3 columns with a cellChrome of 10 give 31.
    double fixed = double(naturalWidths.size()) * cellChrome + 1;
    auto* column = dynamic_cast<ColumnTextContainer*>(container);
    bool topLevel = isTopLevel && column;
    double g, h, room;
    // g is the leftmost edge allowed, h the preferred one. With slack 50, edgeInset 20,
    // columnInset 100, indent 0 and visibleWidth 800, g is 70, h is 150 and room is 760.
    if (topLevel) {
        g = column->slack + column->edgeInset;
        h = std::max(g, column->slack + column->columnInset + indent);
        room = std::max(0.0, std::max(column->edgeInset, column->visibleWidth - column->edgeInset) -
                                 column->edgeInset);
    } else {
        // Equal g and h pin the table to its indent, since the clamp further down can then give no
        // other value.
        g = h = inRect.minX() + indent;
        room = std::max(0.0, inRect.maxX() - g);
    }
    const std::vector<double>* preferred = &naturalWidths;
    double width = std::min(cachedSum(naturalWidths, naturalSum_) + fixed, room);
    // Only a top-level table may outgrow its room. When even the minimum widths do not fit, it
    // takes the comfortable ones uncapped, and the excess becomes scroll distance: width 1031 in a
    // room of 760 scrolls by up to 271.
    if (topLevel && cachedSum(minimumWidths, minimumSum_) + fixed > room) {
        preferred = &comfortableWidths;
        width = cachedSum(comfortableWidths, comfortableSum_) + fixed;
    }
    maxScrollOffset = std::max(0.0, width - room);
    // Room may have grown since the last scroll; an old offset must not exceed the new limit.
    scrollOffset = std::min(scrollOffset, maxScrollOffset);
    if (width != resolvedWidth) {
        resolvedWidth = width;
        resolvedWidths = distributedWidths(*preferred, minimumWidths, width - fixed);
        for (const auto& cell : cells())
            applyResolvedWidth(*cell);
    }
    // Repeated for the block at hand because the loop is skipped when the width is unchanged, and
    // a cell may have joined since.
    applyResolvedWidth(block);
    // Leaves the preferred edge only when centring in the room needs a position further left. With
    // g 70, h 150 and room 760, a width of 500 starts at 150, 700 at 100 and 1031 at 70.
    unscrolledLeft = std::max(g, std::min(h, g + std::floor((room - width) / 2)));
    double x = unscrolledLeft - scrollOffset;
    return Rect(x, inRect.minY(), width, inRect.height());
}

std::vector<double> FlexibleTextTable::distributedWidths(const std::vector<double>& preferred,
                                                         const std::vector<double>& minimum,
                                                         double available) {
    double preferredSum = sum(preferred);
    if (available >= preferredSum)
        return preferred;
    // An empty result makes applyResolvedWidth leave the cells as they are.
    if (minimum.empty())
        return {};
    double minimumSum = sum(minimum);
    // Between the two sums, columns grow in proportion to their slack: minimum {50, 100},
    // preferred {100, 300} and 275 available give a fraction of 0.5 and widths {75, 200}.
    if (available >= minimumSum && minimumSum < preferredSum)
        return interpolatedWidths(minimum, preferred,
                                  (available - minimumSum) / (preferredSum - minimumSum));
    // Below the minimum, columns shrink by one factor: {50, 100} with 75 available become {25,
    // 50}. The floor of 1 holds even when nothing is available.
    double k = minimumSum > 0 ? std::max(available, 0.0) / minimumSum : 0;
    std::vector<double> scaled;
    scaled.reserve(minimum.size());
    for (double m : minimum)
        scaled.push_back(std::max(1.0, std::floor(m * k)));
    return scaled;
}

std::vector<double> FlexibleTextTable::interpolatedWidths(const std::vector<double>& from,
                                                          const std::vector<double>& to,
                                                          double fraction) {
    std::size_t count = std::min(from.size(), to.size());
    std::vector<double> widths;
    widths.reserve(count);
    // Rounding down keeps the columns together from exceeding the interpolated total.
    for (std::size_t i = 0; i < count; ++i)
        widths.push_back(std::floor(from[i] + (to[i] - from[i]) * fraction));
    return widths;
}

void FlexibleTextTable::applyResolvedWidth(platform::TextTableBlock& block) const {
    std::int64_t column = block.startingColumn();
    if (column < 0 || column >= std::int64_t(resolvedWidths.size()))
        return;
    double width = resolvedWidths[std::size_t(column)];
    // A cell without a content width of its own counts as differing from every width.
    if (block.hasContentWidth() && block.contentWidth() == width &&
        block.contentWidthValueType() == platform::TextBlockValueType::absolute)
        return;
    // The column's cells share their settings; changed one after the other, they share the
    // changed ones.
    if (widthChanges_.size() < resolvedWidths.size())
        widthChanges_.resize(resolvedWidths.size());
    std::optional<WidthChange>& change = widthChanges_[std::size_t(column)];
    // The width is compared as well, because a record made for an earlier table width would bring
    // back the old column width.
    if (change && change->width == width && block.sharesSettingsWith(change->before)) {
        block.shareSettings(change->after);
        return;
    }
    // Copied before the change so that the next cell of this column with the same settings can be
    // recognised and given the changed ones.
    platform::TextBlock before(block);
    block.setContentWidth(width, platform::TextBlockValueType::absolute);
    change.emplace(WidthChange{std::move(before), platform::TextBlock(block), width});
}

Rect FlexibleTextTable::rectForBlock(platform::TextTableBlock& block, platform::Point point,
                                     Rect inRect, platform::TextContainer* container,
                                     platform::Range characterRange) {
    Rect tableRect = resolvedTableRect(block, inRect, container);
    return TextTable::rectForBlock(block, point, tableRect, container, characterRange);
}

Rect FlexibleTextTable::boundsRectForBlock(platform::TextTableBlock& block, Rect contentRect,
                                           Rect inRect, platform::TextContainer* container,
                                           platform::Range characterRange) {
    // Resolves again rather than relying on an earlier rectForBlock call; with unchanged geometry
    // the column widths are not distributed anew.
    Rect tableRect = resolvedTableRect(block, inRect, container);
    return TextTable::boundsRectForBlock(block, contentRect, tableRect, container, characterRange);
}

std::shared_ptr<platform::TextBlock> FlexibleTextTable::copy() const {
    return std::shared_ptr<FlexibleTextTable>(new FlexibleTextTable(*this, CopyTag{}));
}

} // namespace quillmere
