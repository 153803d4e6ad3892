#pragma once
// The layout manager's records and machinery, shared by its implementation files.

#include "platform/text/LayoutCache.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphLayout.hpp"
#include "platform/text/ParagraphRecords.hpp"

#include <glib.h>

#include <optional>
#include <string>
#include <unordered_map>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class ParagraphStyle;
class TextTable;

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
    // The text begins at a line start inside its paragraph (a later piece of a long one).
    bool continuation = false;
    // Only the first units of a long paragraph (range, without a terminator): the layout's
    // last line may be cut short, so it is left to the next piece.
    bool piece = false;
};

// The records (and their pending shift) are the layout manager's paragraph record table.
struct LayoutManagerPrivate : ParagraphRecords {
    explicit LayoutManagerPrivate(LayoutManager& owner);
    ~LayoutManagerPrivate();

    LayoutManager& q;
    TextStorage* storage = nullptr;
    std::vector<std::shared_ptr<TextContainer>> containers;
    std::weak_ptr<LayoutManagerDelegate> delegate;
    DrawingTarget target;
    PangoContext* pango; // the thread's shared typesetting context
    LayoutCache cache;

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
    // False when no record is an estimate; true from the jump that made some until a lookup
    // finds none left (so that asking costs nothing while there are none).
    mutable bool mayHaveEstimates = false;
    bool backgroundLayout = true;
    std::int64_t pieceLength = 4096; // see LayoutManager::setPieceLength
    guint idleSource = 0;
    // Guards the idle callback against a layout manager destroyed before it runs.
    std::shared_ptr<LayoutManagerPrivate*> alive;

    // ---- Records (LayoutManager.cpp) ----
    void dropRecords(std::size_t from);
    TextContainer* container() const;
    std::int64_t textLength() const;

    // ---- Layout (LayoutManagerLayout.cpp) ----
    void layoutUpTo(std::int64_t characterIndex);
    void layoutAll();
    bool isComplete() const;
    std::size_t firstDirty() const;
    void relayout(std::size_t dirty);
    void run(std::size_t from, std::int64_t limitCharacter, double limitY, double deadline,
             std::size_t mustPass);
    void splice(std::size_t from, std::size_t to, std::vector<ParagraphRecord>& fresh);
    // Makes room for `needed` records, growing the table at once to what the rest of the text
    // is likely to need.
    void reserveRecords(std::size_t needed);
    // Ends a re-layout that has not met the old lines again in a long paragraph: the fresh
    // records take the place of the old ones before `c`, and the rest of the paragraph from
    // `c` (at flow y) becomes one dirty record.
    void deferRestOfParagraph(std::size_t from, std::size_t old, std::int64_t c, double y,
                              std::vector<ParagraphRecord>& fresh);
    void typesetParagraph(std::vector<ParagraphRecord>& fresh, const ParagraphInput& input,
                          FlowState& flow, ParagraphRecord* reuse, std::int64_t cut);
    LineSettings lineSettings(const ParagraphStyle& style, const Rect& fragment,
                              bool continuation) const;
    void placeLines(ParagraphRecord& record, const std::vector<ParagraphLine>& lines,
                    const ParagraphStyle& style, const Rect& fragment, const LineSettings& settings,
                    std::size_t keep);
    void openBlocks(const ParagraphInput& input, FlowState& flow,
                    std::vector<ParagraphRecord>& fresh, std::size_t keep);
    void closeBlocks(std::size_t keep, const std::vector<std::shared_ptr<TextBlock>>& next,
                     FlowState& flow, std::vector<ParagraphRecord>& fresh);
    void finishRow(FlowState& flow, std::vector<ParagraphRecord>& fresh, bool nextRowFollows);
    void finishText(FlowState& flow, std::vector<ParagraphRecord>& fresh);
    void computeExtraFragment(double y);
    // The paragraph, or the rest of it, from `index` (a paragraph or line start); a paragraph
    // longer than pieceLength is given a piece of about `window` units at a time.
    ParagraphInput paragraphAt(std::int64_t index, std::int64_t window = 0) const;
    bool startsInsideParagraph(std::int64_t index) const;
    // Sets the piece's length to its lines up to the first line start at `cut` (an unchanged
    // record's start) or to all but its last line, and answers how many lines it keeps: none
    // when it has too few to keep one.
    std::size_t keepPieceLines(ParagraphRecord& record, const ParagraphLayout& layout,
                               std::int64_t cut) const;
    // Whether an edit at oldStart, past the last piece laid out, may change where the line
    // after that piece begins.
    bool editMeetsNextLine(std::int64_t oldStart) const;
    void invalidateAll();
    void markDirty(std::int64_t oldStart, std::int64_t oldEnd, std::int64_t change);
    void scheduleIdle();
    void cancelIdle();
    static gboolean idleSlice(gpointer data) noexcept;
    gboolean runIdleSlice();
    void noteProgress();

    // ---- Estimates (LayoutManagerEstimates.cpp) ----
    // Lays out what the characters [from, to) need: their paragraphs, any edited paragraph
    // before them, and, with `to` at the end of the text, its extra line fragment. Text far
    // beyond the laid-out part is reached by a jump (jumpTowards); parts held by estimates
    // outside the range stay estimated.
    void layoutRange(std::int64_t from, std::int64_t to);
    // The same for the lines between two heights (container coordinates).
    void layoutRangeY(double minY, double maxY);
    // Lays out near `index` instead of from the end of the laid-out text, when that is far:
    // the text between becomes an estimate, and so does the text after a clean boundary
    // before index, to be laid out from there. False when the index is near enough.
    bool jumpTowards(std::int64_t index);
    // Estimated points per UTF-16 unit of text not laid out yet.
    double pointsPerCharacter() const;
    // Lays out the estimate at record e from a clean boundary at or before `index` (its start
    // at the latest), until run stops (limits as in run); what is left before and after stays
    // estimated. Text below the estimate keeps its place where an estimate above can take the
    // difference; otherwise the layout observer hears of the shift.
    void resolveEstimate(std::size_t e, std::int64_t index, std::int64_t limitCharacter,
                         double limitY, double deadline);
    // Ends a run inside the estimate `estimate` at the clean boundary c (flow y): records
    // [from, estimate] become `fresh` and the estimate of what is left of it.
    void stopInEstimate(std::size_t from, std::size_t estimate, std::int64_t c, double y,
                        std::vector<ParagraphRecord>& fresh);
    // Splits the estimate at record e at the clean boundary `at`, its height in proportion.
    void splitEstimate(std::size_t e, std::int64_t at);
    // The start of the last paragraph in (lowest, index] at a clean boundary: neither that
    // paragraph nor the one before it is in a text block. -1 when there is none.
    std::int64_t cleanBoundaryAtOrBefore(std::int64_t index, std::int64_t lowest) const;
    bool hasTextBlocksAt(std::int64_t index) const;
    bool hasEstimates() const;
    // The first dirty record that layoutRange(from, to) or layoutRangeY(minY, maxY) must lay
    // out; records.size() when none.
    std::size_t dirtyRecordFor(std::int64_t from, std::int64_t to) const;
    std::size_t dirtyRecordForY(double minY, double maxY) const;
    void notifyShift(double below, double dy);

    // ---- Pango layouts (LayoutManagerRuns.cpp) ----
    // The typesetter's runs of a paragraph (its text without the terminator in `paragraph`).
    std::vector<ParagraphRun> paragraphRuns(const ParagraphInput& input,
                                            std::u16string_view paragraph, const Rect& fragment,
                                            const LineSettings& settings) const;
    std::unique_ptr<ParagraphLayout> buildLayout(const ParagraphInput& input, const Rect& fragment,
                                                 const LineSettings& settings);
    // The paragraph's Pango layout, from the cache or built again.
    ParagraphLayout* layoutFor(std::size_t index);
    // Lines of short paragraphs in table cells set before, by what decides them: the text,
    // its one font and the settings. A table's cells repeat ("h", "yes", a number, an empty cell),
    // and each made a Pango layout only to learn where its one line lies: that took most of a wide
    // table's layout. A paragraph whose lines are known is laid out from them; its Pango layout
    // is made only when something asks for it (drawing skips empty paragraphs and lines
    // outside the clip).
    struct KnownLinesKey {
        std::u16string text;
        std::string font; // the font's description and features
        double width = 0;
        double indent = 0;
        TextAlignment alignment = TextAlignment::natural;
        bool operator==(const KnownLinesKey&) const = default;
    };
    struct KnownLinesHash {
        std::size_t operator()(const KnownLinesKey& key) const;
    };
    // The key of a paragraph whose lines may be known: a short one in one font without
    // attachments, tabs or a composition, laid out whole; none for any other.
    std::optional<KnownLinesKey> knownLinesKey(const ParagraphInput& input,
                                               const LineSettings& settings);
    std::unordered_map<KnownLinesKey, std::vector<ParagraphLine>, KnownLinesHash> knownLines;
    // A font's part of the key: its description as a string and its features. The few fonts
    // of the last paragraphs are kept with their keys, so that a key is not written anew for
    // every paragraph.
    const std::string& fontKeyOf(const PangoFontDescription* description,
                                 const std::string& features);
    struct FontKey {
        std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> description{
            nullptr, pango_font_description_free};
        std::string features;
        std::string key;
    };
    std::vector<FontKey> fontKeys;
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
