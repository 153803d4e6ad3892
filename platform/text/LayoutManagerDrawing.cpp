// Drawing laid-out text into the drawing target's Cairo context, and hit testing by point.

#include "platform/foundation/TextLines.hpp"
#include "platform/graphics/Drawing.hpp"
#include "platform/text/LayoutManagerPrivate.hpp"
#include "platform/text/TextAttachment.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/text/TextTableBlock.hpp"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace platform {

namespace {

struct CairoState {
    explicit CairoState(cairo_t* cr) : cr(cr) { cairo_save(cr); }
    ~CairoState() { cairo_restore(cr); }
    CairoState(const CairoState&) = delete;
    CairoState& operator=(const CairoState&) = delete;
    cairo_t* cr;
};

// Owner record and slot of a block instance.
struct InstanceKeyHash {
    std::size_t operator()(const std::pair<std::size_t, std::size_t>& key) const {
        return std::hash<std::size_t>()(key.first * 31 + key.second);
    }
};

Range clampTo(Range range, std::int64_t length) {
    std::int64_t start = std::clamp<std::int64_t>(range.location, 0, length);
    std::int64_t end = std::clamp<std::int64_t>(range.max(), start, length);
    return {start, end - start};
}

} // namespace

// Visits every laid-out line meeting the range: record index, line index, record top.
template <class Visit>
static void forEachLine(LayoutManagerPrivate& d, Range range, Visit&& visit) {
    if (d.records.empty() || range.empty() || range.location >= d.laidEnd)
        return;
    for (std::size_t r = d.recordAt(range.location); r < d.records.size(); ++r) {
        std::int64_t start = d.startOf(r);
        if (start >= range.max())
            break;
        if (d.records[r].dirty)
            continue;
        double top = d.topOf(r);
        const auto& lines = d.records[r].lines;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            std::int64_t lineStart = start + lines[l].start;
            if (lineStart + lines[l].length <= range.location || lineStart >= range.max())
                continue;
            visit(r, l, top);
        }
    }
}

// The part of a glyph range there is to draw, laid out and with its colours resolved for the
// target's appearance; empty when there is no target, no storage or no text in the range.
Range LayoutManagerPrivate::prepareDrawing(Range glyphRange) {
    if (!target.cairo || !storage)
        return {};
    Range range = clampTo(glyphRange, textLength());
    if (range.empty())
        return {};
    refreshAppearance(target.appearance);
    layoutRange(range.location, range.max());
    return range;
}

void LayoutManager::drawBackground(Range glyphRange, Point origin) {
    Range range = d_->prepareDrawing(glyphRange);
    if (range.empty())
        return;
    d_->drawBlockBackgrounds(range, origin);
    d_->drawBackgroundColors(range, origin);
}

void LayoutManager::drawGlyphs(Range glyphRange, Point origin) {
    Range range = d_->prepareDrawing(glyphRange);
    if (range.empty())
        return;
    d_->drawText(range, origin);
    d_->drawAttachments(range, origin);
}

void LayoutManagerPrivate::drawBlockBackgrounds(Range range, Point origin) {
    struct Instance {
        std::size_t level, owner, slot;
    };
    std::vector<Instance> instances;
    // Instances already listed, by owner and slot: a screen of table rows holds thousands of
    // cells, and comparing each with every one listed before grew with their square.
    std::unordered_set<std::pair<std::size_t, std::size_t>, InstanceKeyHash> seen;
    for (std::size_t r = recordAt(range.location); r < records.size() && startOf(r) < range.max();
         ++r) {
        const auto& refs = records[r].blockRefs;
        for (std::size_t level = 0; level < refs.size(); ++level) {
            if (refs[level].back > r)
                continue;
            Instance instance{level, r - refs[level].back, refs[level].slot};
            if (instance.slot < records[instance.owner].blocks.size() &&
                seen.emplace(instance.owner, instance.slot).second)
                instances.push_back(instance);
        }
    }
    // Outer blocks first, so that inner backgrounds lie over them.
    std::stable_sort(instances.begin(), instances.end(),
                     [](const Instance& a, const Instance& b) { return a.level < b.level; });
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    cairo_clip_extents(target.cairo, &clipLeft, &clipTop, &clipRight, &clipBottom);
    for (const Instance& i : instances) {
        const BlockRecord& block = records[i.owner].blocks[i.slot];
        Rect frame = block.boundsRect.offsetBy(origin.x, origin.y + topOf(i.owner));
        // A plain block or table cell paints inside its frame only: one beside the clip (most
        // cells of a table wider than the view) has nothing to paint.
        const TextBlock& drawn = *block.block;
        const bool paintsInsideFrame =
            typeid(drawn) == typeid(TextBlock) || typeid(drawn) == typeid(TextTableBlock);
        if (paintsInsideFrame && (frame.maxX() <= clipLeft || frame.minX() >= clipRight ||
                                  frame.maxY() <= clipTop || frame.minY() >= clipBottom))
            continue;
        CairoState state(target.cairo);
        block.block->drawBackground(target.cairo, frame, target.appearance,
                                    {startOf(i.owner), block.length}, &q);
    }
}

void LayoutManagerPrivate::drawBackgroundColors(Range range, Point origin) {
    storage->enumerateAttribute(
        AttributeName::backgroundColor, range, [&](const AttributeValue& value, Range run, bool&) {
            const Color* color = value.get<Color>();
            if (!color)
                return;
            forEachLine(*this, run, [&](std::size_t r, std::size_t l, double top) {
                ParagraphLayout* layout = layoutFor(r);
                const LineRecord& line = records[r].lines[l];
                if (!layout || l >= layout->lines().size())
                    return;
                std::int64_t base = startOf(r);
                auto span =
                    layout->spanOnLine(l, std::size_t(run.location - std::min(run.location, base)),
                                       std::size_t(run.max() - base));
                if (!span)
                    return;
                double x = origin.x + line.rect.minX() + line.textLeft;
                Rect fill(x + span->first, origin.y + top + line.used.minY(),
                          span->second - span->first, line.used.height());
                fillRect(target.cairo, fill, *color, target.appearance);
            });
        });
}

// Whether a paragraph holds nothing but its terminator, so that its lines draw no glyph.
static bool isEmptyParagraph(const LayoutManagerPrivate& d, std::size_t r) {
    const std::int64_t start = d.startOf(r);
    const std::int64_t end = start + d.records[r].length;
    if (end - start > 2)
        return false;
    for (std::int64_t k = start; k < end; ++k)
        if (!isParagraphTerminator(d.storage->characterAt(k)))
            return false;
    return true;
}

// Whether a line, drawn at `top` (container coordinates) from `origin`, may put ink inside the
// clip extents. Glyphs stay within a line's fragment and used rectangles but for overhangs
// (italics, accents, a wide glyph's side bearings), which reach less than a line's height
// beyond them.
static bool mayReachClip(const LineRecord& line, double top, Point origin, const Rect& clip) {
    const Rect span = line.rect.unionWith(line.used).offsetBy(origin.x, origin.y + top);
    const double reach = std::max(line.rect.height(), 16.0);
    return span.maxX() + reach > clip.minX() && span.minX() - reach < clip.maxX() &&
           span.maxY() + reach > clip.minY() && span.minY() - reach < clip.maxY();
}

// The clip extents of a Cairo context, in its user coordinates.
static Rect clipExtents(cairo_t* cr) {
    double left = 0, top = 0, right = 0, bottom = 0;
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    return Rect(left, top, right - left, bottom - top);
}

void LayoutManagerPrivate::drawText(Range range, Point origin) {
    CairoState state(target.cairo);
    // Text without a colour of its own is black, as in every text view of the platform.
    cairo_set_source_rgb(target.cairo, 0, 0, 0);
    const Rect clip = clipExtents(target.cairo);
    forEachLine(*this, range, [&](std::size_t r, std::size_t l, double top) {
        const LineRecord& line = records[r].lines[l];
        // A line beside the clip (most cells of a table wider than the view, when a strip of
        // it is drawn) is not drawn, nor its layout built.
        if (!mayReachClip(line, top, origin, clip))
            return;
        // An empty paragraph's layout is not built only to draw nothing: the rows of a table
        // padded to a wide header hold thousands of empty cells each.
        if (isEmptyParagraph(*this, r))
            return;
        ParagraphLayout* layout = layoutFor(r);
        if (!layout || l >= layout->lines().size())
            return;
        double left = origin.x + line.rect.minX() + line.textLeft;
        double baseline = origin.y + top + line.rect.minY() + line.baseline;
        layout->drawLine(target.cairo, l, left, baseline);
    });
}

void LayoutManagerPrivate::drawAttachments(Range range, Point origin) {
    storage->enumerateAttribute(
        AttributeName::attachment, range, [&](const AttributeValue& value, Range run, bool&) {
            auto* attachment = value.get<std::shared_ptr<TextAttachment>>();
            if (!attachment || !*attachment || !(*attachment)->attachmentCell())
                return;
            const TextAttachmentCell& cell = *(*attachment)->attachmentCell();
            for (std::int64_t k = run.location; k < run.max(); ++k) {
                if (storage->characterAt(k) != TextAttachment::character)
                    continue;
                forEachLine(*this, {k, 1}, [&](std::size_t r, std::size_t l, double top) {
                    ParagraphLayout* layout = layoutFor(r);
                    if (!layout || l >= layout->lines().size())
                        return;
                    const LineRecord& line = records[r].lines[l];
                    Rect fragment = line.rect.offsetBy(0, top);
                    Point glyphPosition{fragment.minX() + line.textLeft, 0};
                    Rect frame = cell.cellFrame(container(), fragment, glyphPosition, k);
                    double x = line.textLeft + layout->xForOffset(l, std::size_t(k - startOf(r)));
                    double baseline = top + line.rect.minY() + line.baseline;
                    Rect drawn(origin.x + line.rect.minX() + x,
                               origin.y + baseline - (frame.minY() + frame.height()), frame.width(),
                               frame.height());
                    CairoState state(target.cairo);
                    cell.draw(target.cairo, drawn, target.appearance);
                });
            }
        });
}

// ---- Hit testing -----------------------------------------------------------------------------

// The bottom of a block instance (container coordinates).
static double instanceBottom(const LayoutManagerPrivate& d, std::size_t owner,
                             const BlockRecord& instance) {
    return d.topOf(owner) + instance.boundsRect.maxY();
}

static bool isTableCell(const BlockRecord& instance) {
    return dynamic_cast<const TextTableBlock*>(instance.block.get()) != nullptr;
}

// Whether record r, or a record before it, may have a line (or, with `endingBefore` >= 0, a
// block instance that ends at or before that character) reaching below y. Records lie in y
// order except that the cells of a table row all start at the row's top; a cell's bounds span
// its row, and whatever a row's earlier cells hold ends above that row's bottom, so a record
// reaches no lower than its own lines, the cells it lies in and the blocks that closed before
// it: the walk back from the first record below y stops at the first row (or paragraph) that
// ends above y instead of at the start of the table. Instances that reach past `endingBefore`
// hold a record from there on, where the walk forward meets them.
static bool mayReachBelow(const LayoutManagerPrivate& d, std::size_t r, double y,
                          std::int64_t endingBefore = -1) {
    const ParagraphRecord& record = d.records[r];
    if (record.dirty)
        return record.hadBlocks;
    if (d.topOf(r) + record.advance > y)
        return true;
    for (const BlockRef& ref : record.blockRefs) {
        if (ref.back > r)
            return true; // not expected; the safe answer
        const std::size_t owner = r - ref.back;
        if (ref.slot >= d.records[owner].blocks.size())
            return true;
        const BlockRecord& instance = d.records[owner].blocks[ref.slot];
        const bool counts =
            isTableCell(instance) ||
            (endingBefore >= 0 && d.startOf(owner) + instance.length <= endingBefore);
        if (counts && instanceBottom(d, owner, instance) > y)
            return true;
    }
    return false;
}

// Whether every record from r on, and every block instance that begins from r on, starts at or
// below y, given that r's top does. Outside tables records and the blocks they open follow each
// other down, and a block begins where the flow stood before its first paragraph, at or below
// the paragraph before it; but a block's padding lies above its first line, so the blocks r
// itself begins must start below y too. A table row's cells each start again at the row's top:
// only at the first paragraph of a cell (of every cell it lies in) does the flow go on below
// the top of that cell, which is the top of its row.
static bool startsBelow(const LayoutManagerPrivate& d, std::size_t r, double y) {
    const ParagraphRecord& record = d.records[r];
    if (record.dirty)
        return !record.hadBlocks;
    for (const BlockRef& ref : record.blockRefs) {
        if (ref.back == 0)
            continue;
        if (ref.back > r)
            return false;
        const std::size_t owner = r - ref.back;
        if (ref.slot >= d.records[owner].blocks.size() ||
            isTableCell(d.records[owner].blocks[ref.slot]))
            return false; // a later paragraph of a cell: the next cell starts higher again
    }
    const double top = d.topOf(r);
    return std::all_of(
        record.blocks.begin(), record.blocks.end(),
        [&](const BlockRecord& instance) { return top + instance.boundsRect.minY() >= y; });
}

Range LayoutManager::glyphRange(Rect rect) {
    d_->layoutRangeY(rect.minY(), rect.maxY());
    auto& d = *d_;
    if (d.records.empty())
        return {0, 0};
    // Records lie in y order, except that the cells of a table row share the row's top.
    std::size_t first = d.partitionPoint(
        [&](std::size_t i) { return d.topOf(i) + d.records[i].advance <= rect.minY(); });
    while (first > 0 && d.records[first - 1].hasBlocks() &&
           mayReachBelow(d, first - 1, rect.minY()))
        --first; // a row's earlier cells may reach lower than their successors
    std::int64_t start = -1;
    std::int64_t end = 0;
    for (std::size_t r = first; r < d.records.size(); ++r) {
        double top = d.topOf(r);
        if (top >= rect.maxY() && startsBelow(d, r, rect.maxY()))
            break;
        for (const LineRecord& line : d.records[r].lines) {
            Rect lineRect = line.rect.offsetBy(0, top);
            if (lineRect.maxY() <= rect.minY() || lineRect.minY() >= rect.maxY())
                continue;
            std::int64_t lineStart = d.startOf(r) + line.start;
            if (start < 0)
                start = lineStart;
            start = std::min(start, lineStart);
            end = std::max(end, lineStart + line.length);
        }
    }
    if (start < 0)
        return {0, 0};
    return {start, end - start};
}

Range LayoutManager::glyphRangeForDrawing(Rect rect) {
    const Range lines = glyphRange(rect); // lays the text out down to rect
    auto& d = *d_;
    if (d.records.empty())
        return lines;
    std::int64_t start = lines.empty() ? -1 : lines.location;
    std::int64_t end = lines.empty() ? 0 : lines.max();
    // For each block instance reaching into the rectangle, the paragraph of it nearest to the
    // rectangle: drawing it draws the instance, and the range stays about as small as the
    // rectangle.
    struct Nearest {
        std::size_t owner, slot, record;
        double distance;
    };
    std::vector<Nearest> nearest;
    // Where each instance stands in `nearest`, by owner record and slot.
    std::unordered_map<std::pair<std::size_t, std::size_t>, std::size_t, InstanceKeyHash> index;
    const std::size_t from = d.partitionPoint(
        [&](std::size_t i) { return d.topOf(i) + d.records[i].advance <= rect.minY(); });
    // Instances that go on past `from` hold a record the walk forward meets.
    const std::int64_t fromStart = from < d.records.size() ? d.startOf(from) : d.laidEnd;
    std::size_t first = from;
    while (first > 0 && mayReachBelow(d, first - 1, rect.minY(), fromStart))
        --first;
    for (std::size_t r = first; r < d.records.size(); ++r) {
        const double top = d.topOf(r);
        if (top >= rect.maxY() && startsBelow(d, r, rect.maxY()))
            break;
        if (d.records[r].dirty)
            continue;
        const double bottom = top + d.records[r].advance;
        const double distance = top >= rect.maxY()      ? top - rect.maxY()
                                : bottom <= rect.minY() ? rect.minY() - bottom
                                                        : 0;
        for (const BlockRef& ref : d.records[r].blockRefs) {
            if (ref.back > r)
                continue;
            const std::size_t owner = r - ref.back;
            if (ref.slot >= d.records[owner].blocks.size())
                continue;
            const Rect bounds =
                d.records[owner].blocks[ref.slot].boundsRect.offsetBy(0, d.topOf(owner));
            if (bounds.maxY() <= rect.minY() || bounds.minY() >= rect.maxY())
                continue;
            const auto [known, isNew] = index.emplace(std::pair(owner, ref.slot), nearest.size());
            if (isNew)
                nearest.push_back({owner, ref.slot, r, distance});
            else if (distance < nearest[known->second].distance)
                nearest[known->second] = {owner, ref.slot, r, distance};
        }
    }
    for (const Nearest& n : nearest) {
        start = start < 0 ? d.startOf(n.record) : std::min(start, d.startOf(n.record));
        end = std::max(end, d.endOf(n.record));
    }
    if (start < 0)
        return {0, 0};
    return {start, end - start};
}

std::int64_t LayoutManager::glyphIndex(Point point, double* fraction) {
    if (fraction)
        *fraction = 0;
    d_->layoutRangeY(point.y, point.y);
    auto& d = *d_;
    if (d.records.empty())
        return 0;
    Range candidates = glyphRange(Rect(point.x - 1, point.y, 2, 1));
    // A point in a gap between lines inside the text (a table cell's padding, a text block's
    // margin): the lines nearest above and below it, found by probing wider and wider.
    const bool insideText =
        point.y >= d.topOf(0) && point.y < d.topOf(d.records.size() - 1) + d.records.back().advance;
    for (double reach = 16; candidates.empty() && insideText && reach <= 1024; reach *= 4)
        candidates = glyphRange(Rect(point.x - 1, point.y - reach, 2, 2 * reach));
    std::size_t bestRecord = SIZE_MAX;
    std::size_t bestLine = 0;
    double bestDistance = 0;
    auto consider = [&](std::size_t r, std::size_t l, double top) {
        Rect rect = d.records[r].lines[l].rect.offsetBy(0, top);
        double dy = point.y < rect.minY()    ? rect.minY() - point.y
                    : point.y >= rect.maxY() ? point.y - rect.maxY()
                                             : 0;
        double dx = point.x < rect.minX()    ? rect.minX() - point.x
                    : point.x >= rect.maxX() ? point.x - rect.maxX()
                                             : 0;
        double distance = dy * 1e6 + dx; // a line at the point's height wins
        if (bestRecord == SIZE_MAX || distance < bestDistance) {
            bestRecord = r;
            bestLine = l;
            bestDistance = distance;
        }
    };
    if (!candidates.empty()) {
        forEachLine(d, candidates, consider);
    } else {
        // Above the first line or below the last: the nearest of those.
        std::size_t r = point.y < d.topOf(0) ? 0 : d.records.size() - 1;
        if (!d.records[r].dirty && !d.records[r].lines.empty())
            consider(r, point.y < d.topOf(0) ? 0 : d.records[r].lines.size() - 1, d.topOf(r));
    }
    if (bestRecord == SIZE_MAX)
        return std::max<std::int64_t>(0, d.laidEnd - 1);
    const LineRecord& line = d.records[bestRecord].lines[bestLine];
    ParagraphLayout* layout = d.layoutFor(bestRecord);
    std::int64_t base = d.startOf(bestRecord);
    if (!layout || bestLine >= layout->lines().size())
        return base + line.start;
    double x = point.x - line.rect.minX() - line.textLeft;
    double through = 0;
    std::int64_t index = base + std::int64_t(layout->characterAtX(bestLine, x, &through));
    std::int64_t lineEnd = base + line.start + line.length;
    const ParagraphLine& typeset = layout->lines()[bestLine];
    if (x >= typeset.x + typeset.width && index + 1 < lineEnd) {
        // Past the end of the text: the paragraph's break, which Pango never saw.
        index = lineEnd - 1;
        through = 0;
    }
    if (fraction)
        *fraction = through;
    index = std::clamp(index, base + line.start, std::max(base + line.start, lineEnd - 1));
    return std::clamp<std::int64_t>(index, 0, std::max<std::int64_t>(0, d.textLength() - 1));
}

} // namespace platform
