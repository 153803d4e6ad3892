#pragma once
// The layout manager's table of laid-out paragraphs: their records, in text order, and the
// shift of characters and y that the records after an edit still owe.

#include "platform/graphics/Geometry.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class TextBlock;

// One laid-out line. Rectangles are in container coordinates except y, which is measured from
// the top of the line's paragraph record (so moving a paragraph is one addition).
struct LineRecord {
    std::int32_t start = 0;  // UTF-16 offset from the paragraph's start
    std::int32_t length = 0; // UTF-16 units, the paragraph's terminator included on the last line
    Rect rect;               // line fragment rectangle
    Rect used;               // used rectangle (no spacing above or below)
    double baseline = 0;     // baseline below rect's top
    double textLeft = 0;     // left edge of the Pango layout, from rect's left edge
};

// One instance of a text block: consecutive paragraphs carrying the same block object. Kept by
// the paragraph where the instance begins; y is measured from that paragraph's top.
struct BlockRecord {
    std::shared_ptr<TextBlock> block;
    std::int64_t length = 0; // UTF-16 units from the owning paragraph's start
    Rect layoutRect;         // content rectangle, as tall as its text
    Rect boundsRect;         // content grown by padding, border and margin
};

// How a paragraph's level of nesting reaches its block instance.
struct BlockRef {
    std::uint32_t back = 0; // paragraphs back to the owning paragraph (0: this one)
    std::uint32_t slot = 0; // index into the owner's blocks
};

// A laid-out paragraph. `start` and `top` are absolute, except that records at or after the
// pending shift's index still owe that shift (see PendingShift).
struct ParagraphRecord {
    std::int64_t start = 0;  // UTF-16 offset of the first character
    std::int64_t length = 0; // UTF-16 units, terminator included
    double top = 0;          // y of the first line fragment's top
    double advance = 0;      // flow y after the paragraph's lines, from top
    std::vector<LineRecord> lines;
    std::vector<BlockRecord> blocks; // block instances that begin here
    std::vector<BlockRef> blockRefs; // one per entry of the style's textBlocks
    Rect fragment;                   // line fragment the paragraph was set in (y from top)
    double layoutWidth = -1;         // width given to Pango (< 0: none)
    double layoutIndent = 0;         // Pango indent
    std::uint64_t layoutId = 0;      // key of its Pango layout in the cache
    bool dirty = false;              // characters or attributes changed: typeset again
    bool hadBlocks = false;          // a dirty record stands for paragraphs in text blocks
    // A very long paragraph is laid out a piece at a time, each piece a record of whole lines:
    // a `continuation` begins at a line start inside its paragraph, and a record with `more`
    // is followed by the rest of its paragraph. `typesetLength` is the text its layout was
    // made of (its lines and some of the next line, which is left to the next piece).
    bool continuation = false;
    bool more = false;
    std::int64_t typesetLength = 0;
    // Not laid out yet: a dirty record without lines standing for any number of paragraphs,
    // whose advance is an estimated height. It begins and ends at clean boundaries (no text
    // block open across them), so layout can start or stop at either end.
    bool estimated = false;
    bool hasBlocks() const { return !blockRefs.empty() || hadBlocks; }
};

// A shift of characters and y owed by every record from `from` on. Edits in one place (typing)
// only add to it, so an edit never walks the records after it.
struct PendingShift {
    std::size_t from = SIZE_MAX;
    std::int64_t characters = 0;
    double y = 0;
    bool active() const { return from != SIZE_MAX; }
};

class ParagraphRecords {
public:
    std::vector<ParagraphRecord> records;
    PendingShift shift;

    std::int64_t startOf(std::size_t i) const;
    double topOf(std::size_t i) const;
    std::int64_t endOf(std::size_t i) const { return startOf(i) + records[i].length; }
    void addShift(std::size_t from, std::int64_t characters, double y);
    void settleShift(std::size_t upTo);
    void settleAllShifts();
    // The record holding a character index (which must be below laidEnd).
    std::size_t recordAt(std::int64_t index) const;
    // The first record index at which holds(index) fails, holds being true up to some record
    // and false from there on. The records around the last answer are tried first: lookups come
    // back to the same place (the caret, the part on screen) again and again, and in a long text
    // the records around it lie in a few pages of memory, where a binary search over all of them
    // reads a page per step.
    template <class Holds> std::size_t partitionPoint(Holds holds) const {
        const std::size_t size = records.size();
        std::size_t low = 0;
        std::size_t high = size;
        // About a screenful of paragraphs either way: far enough for a scroll or a page step,
        // near enough to stay in a few pages of memory.
        constexpr std::size_t window = 16;
        if (size > 4 * window) {
            const std::size_t hint = std::min(lookupHint, size);
            const std::size_t from = hint > window ? hint - window : 0;
            const std::size_t to = std::min(size, hint + window);
            if ((from == 0 || holds(from - 1)) && (to == size || !holds(to))) {
                low = from;
                high = to;
            }
        }
        const auto found = std::partition_point(
            records.begin() + std::ptrdiff_t(low), records.begin() + std::ptrdiff_t(high),
            [&](const ParagraphRecord& record) {
                return holds(static_cast<std::size_t>(&record - records.data()));
            });
        lookupHint = static_cast<std::size_t>(found - records.begin());
        return lookupHint;
    }
    mutable std::size_t lookupHint = 0; // the last answer of partitionPoint
};

} // namespace platform
