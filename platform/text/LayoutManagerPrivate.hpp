#pragma once
// The layout manager's records and machinery, shared by its implementation files.

#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphLayout.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

class ParagraphStyle;
class TextTable;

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
    Rect inRect;             // rectangle the block was laid out in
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

// A block open while paragraphs are laid out.
struct OpenBlock {
    std::shared_ptr<TextBlock> block;
    std::size_t owner = 0; // record index of the paragraph that began it
    std::size_t slot = 0;
    Rect inRect;
    Rect layoutRect;
};

// The row of a table being laid out.
struct OpenRow {
    const TextTable* table = nullptr;
    std::int64_t startingRow = -1;
    double top = 0;
    double bottom = 0;
    double collapsedBorder = 0; // border width shared with the next row when borders collapse
    std::vector<std::pair<std::size_t, std::size_t>> cells; // (owner, slot) of its cell blocks
};

// Where sequential layout stands between two paragraphs.
struct FlowState {
    double y = 0;
    std::vector<OpenBlock> stack;
    OpenRow row;
};

// The Pango layouts of recently used paragraphs, dropped least recently used first beyond a
// budget of bytes.
class LayoutCache {
public:
    ParagraphLayout* find(std::uint64_t id);
    ParagraphLayout* insert(std::uint64_t id, std::unique_ptr<ParagraphLayout> layout);
    void erase(std::uint64_t id);
    void clear();
    void setBudget(std::size_t bytes);
    std::size_t bytes() const { return bytes_; }

private:
    struct Entry {
        std::unique_ptr<ParagraphLayout> layout;
        std::list<std::uint64_t>::iterator use;
        std::size_t cost = 0;
    };
    void trim();

    std::unordered_map<std::uint64_t, Entry> entries_;
    std::list<std::uint64_t> uses_; // most recently used first
    std::size_t bytes_ = 0;
    std::size_t budget_ = 8u << 20; // estimated bytes: many screenfuls of text
};

// Where a paragraph's Pango layout stands in its line fragment.
struct LineSettings {
    double left = 0;    // layout's left edge from the fragment's left edge (padding, indent)
    double width = 0;   // width the lines may take
    double indent = 0;  // Pango indent: first line's extra, negative for a hanging indent
    double padding = 0; // line fragment padding on each side: the container's, 0 in a table cell
};

// What the typesetter needs to know of one paragraph.
struct ParagraphInput {
    Range range;                 // the paragraph, terminator included
    std::int64_t textLength = 0; // without the terminator
    // The paragraph's style, held by the storage (or the shared default) for as long as the
    // storage is not edited, which is longer than any use of an input.
    const ParagraphStyle* style = nullptr;
};

struct LayoutManagerPrivate {
    explicit LayoutManagerPrivate(LayoutManager& owner);
    ~LayoutManagerPrivate();

    LayoutManager& q;
    TextStorage* storage = nullptr;
    std::vector<std::shared_ptr<TextContainer>> containers;
    std::weak_ptr<LayoutManagerDelegate> delegate;
    DrawingTarget target;
    PangoContext* pango; // the thread's shared typesetting context
    LayoutCache cache;

    std::vector<ParagraphRecord> records;
    PendingShift shift;
    std::int64_t laidEnd = 0; // characters covered by records (a paragraph boundary)
    // The records reach the end of the text and its blocks are closed (dirty records aside).
    bool finished = false;
    std::size_t dirtyHint = SIZE_MAX; // no dirty record comes before this index
    std::size_t dirtyCount = 0;       // dirty records among records
    bool notifiedComplete = false;    // the delegate heard of the current complete layout
    Rect extraFragment = Rect::null();
    Rect extraUsed = Rect::null();
    std::uint64_t nextLayoutId = 1;
    std::uint64_t typesetCount = 0;
    std::uint64_t rebuildCount = 0;
    Appearance appearance = Appearance::light(); // the cached layouts' colours are for this one
    AttributeDictionary linkAttributes; // drawn over runs with a link; in the cached layouts
    // Counts changes of the two above: a cached layout whose decorations carry another count
    // reads its colours and lines again before it is drawn.
    std::uint64_t decorationGeneration = 1;
    std::u16string markedText;    // composition shown at markedIndex; empty: none
    std::int64_t markedIndex = 0; // UTF-16 offset in the storage
    bool backgroundLayout = true;
    guint idleSource = 0;
    // Guards the idle callback against a layout manager destroyed before it runs.
    std::shared_ptr<LayoutManagerPrivate*> alive;

    // ---- Records (LayoutManager.cpp) ----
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
    void dropRecords(std::size_t from);
    TextContainer* container() const;
    std::int64_t textLength() const;

    // ---- Layout (LayoutManagerLayout.cpp) ----
    void layoutUpTo(std::int64_t characterIndex);
    void layoutUpToY(double y);
    void layoutAll();
    bool isComplete() const;
    std::size_t firstDirty() const;
    void relayout(std::size_t dirty);
    void run(std::size_t from, std::int64_t limitCharacter, double limitY, double deadline,
             std::size_t mustPass);
    void splice(std::size_t from, std::size_t to, std::vector<ParagraphRecord>& fresh);
    void typesetParagraph(std::vector<ParagraphRecord>& fresh, const ParagraphInput& input,
                          FlowState& flow, ParagraphRecord* reuse);
    LineSettings lineSettings(const ParagraphStyle& style, const Rect& fragment) const;
    void placeLines(ParagraphRecord& record, const ParagraphLayout& layout,
                    const ParagraphStyle& style, const Rect& fragment,
                    const LineSettings& settings);
    void openBlocks(const ParagraphInput& input, FlowState& flow,
                    std::vector<ParagraphRecord>& fresh, std::size_t keep);
    void closeBlocks(std::size_t keep, const std::vector<std::shared_ptr<TextBlock>>& next,
                     FlowState& flow, std::vector<ParagraphRecord>& fresh);
    void finishRow(FlowState& flow, std::vector<ParagraphRecord>& fresh, bool nextRowFollows);
    void finishText(FlowState& flow, std::vector<ParagraphRecord>& fresh);
    void computeExtraFragment(double y);
    ParagraphInput paragraphAt(std::int64_t index) const;
    void invalidateAll();
    void markDirty(std::int64_t oldStart, std::int64_t oldEnd, std::int64_t change);
    void scheduleIdle();
    void cancelIdle();
    static gboolean idleSlice(gpointer data) noexcept;
    gboolean runIdleSlice();
    void noteProgress();

    // ---- Pango layouts (LayoutManagerRuns.cpp) ----
    // The typesetter's runs of a paragraph (its text without the terminator in `paragraph`).
    std::vector<ParagraphRun> paragraphRuns(const ParagraphInput& input,
                                            std::u16string_view paragraph, const Rect& fragment,
                                            const LineSettings& settings) const;
    std::unique_ptr<ParagraphLayout> buildLayout(const ParagraphInput& input, const Rect& fragment,
                                                 const LineSettings& settings);
    // The paragraph's Pango layout, from the cache or built again.
    ParagraphLayout* layoutFor(std::size_t index);
    const PangoFontDescription* fontAt(std::int64_t index) const;
    void refreshAppearance(const Appearance& appearance);

    // ---- Blocks (LayoutManager.cpp) ----
    BlockRecord* blockInstance(const TextBlock& block, std::int64_t index, std::size_t* owner);

    // ---- Drawing (LayoutManagerDrawing.cpp) ----
    Range prepareDrawing(Range glyphRange);
    void drawBlockBackgrounds(Range range, Point origin);
    void drawBackgroundColors(Range range, Point origin);
    void drawText(Range range, Point origin);
    void drawAttachments(Range range, Point origin);
};

} // namespace platform
