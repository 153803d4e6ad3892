#pragma once

#include "core/document/ParsedMarkdown.hpp"
#include "core/editor/ChunkedTextCopy.hpp"
#include "core/editor/EditorStyler.hpp"
#include "core/editor/MarkdownEditing.hpp"
#include "core/editor/StylingBacklog.hpp"
#include "core/editor/SyntaxSnapshot.hpp"
#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Range.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/TextView.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The Markdown source editor: a plain-text view on a text storage that someone else owns (the
// document's), and that storage's delegate. After every change of characters the whole text is
// analysed again into a SyntaxSnapshot and handed to the styler, which restyles only the
// segments that changed. Texts of up to synchronousStylingLimit UTF-16 units are analysed at
// once, inside the storage's edit processing, so the styling is in place before the next draw;
// longer ones are analysed on a worker after a pause in typing, and a result that arrives after
// a newer edit is dropped (the edit counter tells). A change longer than styleSliceLength() (the
// first styling of a long text, a fence that turns the rest of the text into code) is styled
// where it shows at once and elsewhere in idle slices of about that length, so the main thread
// never stalls on it; edits made meanwhile move what is still owed, and the next analysis styles on
// from its own tokens.
//
// The view also carries the Markdown commands: Return that continues lists, Tab and Shift+Tab,
// and six actions sent by name ("toggleStrong:", "toggleEmphasis:", "toggleStrikethrough:",
// "toggleInlineCode:", "insertMarkdownLink:", "applyHeading:"), each computed by
// MarkdownEditing and applied as one undoable change with an action name.
//
// Main thread only. Always held by std::shared_ptr (the analysis task refers to it weakly).
class EditorTextView : public platform::TextView, public platform::TextStorageDelegate {
public:
    // The scroll view and the editor that make() builds.
    using Stack = ScrollingTextView<EditorTextView>;

    // How long the analysis of a long text waits after the last edit, seconds: typing faster
    // than this defers the analysis until a pause. A little more than one frame at 60 Hz: the edits
    // of one burst share one analysis, and the styling still follows a pause within about two
    // frames.
    static constexpr double analysisDelay = 0.020;
    // UTF-16 units styled in one idle slice of a long change: a few milliseconds of the main
    // thread in a long text, so that input and frames go on between slices.
    static constexpr std::int64_t defaultStyleSliceLength = 32 * 1024;

    // On a container that already belongs to a layout manager of a storage.
    EditorTextView(platform::Rect frame, std::shared_ptr<platform::TextContainer> container);
    // With a text system of its own (a stand-alone editor).
    explicit EditorTextView(platform::Rect frame = platform::Rect());
    ~EditorTextView() override;

    // Builds the editor on `storage` (kept by the caller) in a column scroll view, makes it the
    // storage's delegate and styles the whole text.
    // `copyOfText`, when given, is a copy of the storage's text made elsewhere (by the worker
    // that decoded the file): the first styling takes it instead of copying the text itself.
    static Stack make(const std::shared_ptr<platform::TextStorage>& storage, const Theme& theme,
                      std::optional<ChunkedTextCopy> copyOfText = std::nullopt);

    // Forgets what was applied and styles the whole text again: at once up to the limit, else
    // base attributes now and the analysis after the delay. A copy of the text made elsewhere
    // is taken when it is as long as the text (else the text is copied here).
    void restyle(std::optional<ChunkedTextCopy> copyOfText = std::nullopt);
    // Puts the caret at the start of `range`, scrolls to it and flashes the part of it that lies
    // inside the text. A range starting past the end of the text is ignored.
    void reveal(platform::Range range);

    EditorStyler& styler() const { return *styler_; }
    // The text as shared chunks, kept up to date at every character edit: work on another
    // thread that needs the whole text takes these and joins them there, and the main thread
    // copies no text.
    // Empty while the copy is released (see releaseTextCopy).
    const ChunkedTextCopy::Blocks& textBlocks() const { return textCopy_.blocks(); }
    // Lets go of the copy of the text (as long as the text) while nothing needs it, as when the
    // editor is hidden; the next edit, analysis or ensureTextCopy() copies the text again.
    void releaseTextCopy();
    void ensureTextCopy();
    // Longest text (UTF-16 units) analysed synchronously.
    std::int64_t synchronousStylingLimit() const { return synchronousStylingLimit_; }
    void setSynchronousStylingLimit(std::int64_t limit) { synchronousStylingLimit_ = limit; }
    // UTF-16 units styled in one slice (whole segments: a longer segment is one slice).
    std::int64_t styleSliceLength() const { return styleSliceLength_; }
    void setStyleSliceLength(std::int64_t length) {
        styleSliceLength_ = std::max<std::int64_t>(1, length);
    }

    // The parse of the current text that the latest analysis made, shared (copies of a
    // ParsedMarkdown share one parse), or nothing when the text changed since, no analysis of it
    // has come back yet or the parse was released. Work that needs the whole text parsed takes
    // this instead of parsing it again.
    std::optional<ParsedMarkdown> currentParse() const;
    // Lets go of the kept parse, and of one of the same text that a worker is still making: a
    // long text's parse tree is several times the text's size, and once its readers took what
    // they need (or parsed the text themselves) it would only hold memory until the next edit.
    // A large one is freed on a worker. The next edit's analysis keeps its parse again.
    void releaseParse();

    // The six Markdown actions, built once.
    static bool isMarkdownCommand(std::string_view action);

    // --- Storage delegate ---
    void textStorageDidProcessEditing(platform::TextStorage& storage,
                                      platform::TextStorageEditActions editedMask,
                                      platform::Range editedRange,
                                      std::int64_t changeInLength) override;

    // --- Platform operations ---
    void setSelectedRanges(std::vector<platform::Range> ranges,
                           platform::SelectionAffinity affinity, bool stillSelecting) override;
    void didChangeText() override;
    // New line breaks take the form of the text's own: every LF, CR or CR LF of typed or pasted
    // text becomes lineBreak(), so that a file keeps one kind of line ending.
    std::u16string textToInsert(std::u16string_view text) const override;
    void insertNewline(platform::ActionSender* sender) override;
    void insertTab(platform::ActionSender* sender) override;
    void insertBacktab(platform::ActionSender* sender) override;
    bool validateMenuItem(platform::ValidatedMenuItem& item) override;
    // Code, inline or in blocks, is not prose: its words are not checked.
    bool shouldCheckSpelling(platform::Range wordRange) const override;

    // --- The Markdown actions (also sent by name) ---
    void toggleStrong(platform::ActionSender* sender);
    void toggleEmphasis(platform::ActionSender* sender);
    void toggleStrikethrough(platform::ActionSender* sender);
    void toggleInlineCode(platform::ActionSender* sender);
    void insertMarkdownLink(platform::ActionSender* sender);
    // The level is the sender's tag when it is a menu item, else 0 (which removes the heading).
    void applyHeading(platform::ActionSender* sender);

    // --- For tests and the benchmark ---
    // Character edits seen so far.
    std::uint64_t generation() const { return generation_; }
    // Whether styling is still owed for some edit.
    bool hasPendingEdit() const { return pendingEdit_.has_value(); }
    // The range of the current text that the owed styling covers (absent when none is owed).
    std::optional<platform::Range> pendingEditRange() const;
    // Whether an analysis task is waiting or working.
    bool isAnalysisPending() const { return !analysis_.isFinished(); }
    // Whether a worker is parsing for an analysis (its result may already be stale).
    bool isAnalysisWorking() const { return analysisWorking_; }
    // Whether styling of an analysis already applied is still owed for some of the text (it
    // goes on in idle slices).
    bool isStylingInProgress() const { return !backlog_.isEmpty(); }
    // The stretches whose styling is owed.
    const StylingBacklog& stylingBacklog() const { return backlog_; }
    // Analyses handed to a worker so far, and those back on the main thread (applied or not).
    std::uint64_t analysesStarted() const { return analysesStarted_; }
    std::uint64_t analysesReturned() const { return analysesReturned_; }
    // Whether the text at `location` lies in a code block, as the styling shows it.
    bool isInCodeBlock(std::int64_t location) const;
    // The line break that new lines get: the text's first line break (CR LF, CR or LF); LF for
    // a text without one.
    std::u16string_view lineBreak() const;

private:
    // The union of the character edits since the last styling, kept as distances from both ends
    // so that later edits do not shift it: the edited range is (start, length - untouchedTail -
    // start) of the current text.
    struct PendingEdit {
        std::int64_t start = 0;         // smallest edited location, UTF-16 units
        std::int64_t untouchedTail = 0; // fewest unchanged units after an edit, from the end
    };

    // What a command reads: a copy of the part of the text around the selection, where it
    // starts in the text, and the selection in its offsets.
    struct CommandText {
        std::u16string text;
        std::int64_t offset = 0; // UTF-16 units of the whole text before `text`
        platform::Range selection;
        // An edit computed on `text`, in offsets of the whole text.
        MarkdownEditing::Edit inText(MarkdownEditing::Edit edit) const;
    };

    void registerMarkdownActions();
    CommandText commandText() const;
    void configure(const Theme& theme);
    void noteEdit(platform::Range editedRange);
    // Restyles from a snapshot of the current text: the change at once when it is short, else
    // the part of it in view, and the rest in slices. The segments it replaces go to `replaced`
    // when given, and the snapshot no longer needed (the one whose tokens were kept for slices,
    // or this one) comes back, for the caller to free off the main thread (in a long text they
    // are large).
    std::optional<SyntaxSnapshot>
    applySnapshot(SyntaxSnapshot&& snapshot,
                  std::vector<SyntaxSnapshot::Segment>* replaced = nullptr);
    // Styles what is owed of `range` (a point: the segment around it) from the kept tokens.
    void styleOwed(platform::Range range);
    // Styles the next slice of what is owed, then asks for another or lets the tokens go.
    void styleSlice();
    void continueStyling();
    // The characters in view (laying out as far as they reach), or the caret's position when
    // the view is in no window or a character edit is being processed.
    platform::Range visibleCharacterRange();
    // Lets go of the kept tokens (large ones on a worker).
    void releaseStylingTokens();
    // Holds the layout manager's background layout while the first styling of a long text is
    // owed, and lets it go on again.
    void holdBackgroundLayout(bool hold);
    void scheduleAnalysis();
    // Analyses the whole text on the calling (main) thread, keeping its parse.
    void analyseNow(const platform::TextStorage& storage);
    // Frees the kept parse (a large one on a worker).
    void dropParse();
    void updateTypingAttributes();
    // Applies a command's edit as one change; the undo step gets actionName when given.
    void apply(const MarkdownEditing::Edit& edit, std::optional<std::string_view> actionName);
    void toggleWrap(std::u16string_view marker, std::string_view actionName);
    // The steps of apply() up to the selection, shared with Return, which names no step.
    bool replaceWithEdit(const MarkdownEditing::Edit& edit);

    std::unique_ptr<EditorStyler> styler_;
    // UTF-16 units, inclusive. About six pages of prose, which cmark parses and the styler
    // restyles in a small part of a frame: up to there a keystroke is styled before the next
    // draw, and beyond it the parse, which grows with the whole text, would delay the keystroke.
    std::int64_t synchronousStylingLimit_ = 12000;
    std::int64_t styleSliceLength_ = defaultStyleSliceLength; // UTF-16 units, at least 1
    std::vector<SyntaxSnapshot::Segment> appliedSegments_;    // as last written; empty: none
    std::optional<PendingEdit> pendingEdit_;                  // absent: nothing owed
    // What of the text the styling of appliedSegments_ is not yet written for, and the analysis
    // those segments came from (its segments taken; its tokens style the slices). The tokens are
    // kept exactly while something is owed; a pending edit pauses the slices until the next
    // analysis, whose tokens fit the text again.
    StylingBacklog backlog_;
    std::optional<SyntaxSnapshot> stylingTokens_;
    std::int64_t sliceStart_ = 0;  // where the next slice starts looking, UTF-16 units
    bool sliceScheduled_ = false;  // a slice is posted to the run loop
    std::uint64_t generation_ = 0; // character edits; only grows
    platform::Task analysis_; // the latest analysis; kept after it finished (cancel is harmless)
    // Background layout waits while a long text carries only base attributes until its first
    // analysis is styled: laid out before that, every paragraph would be laid out twice, once
    // with base attributes and again after its slice changed them. What is shown is laid out as
    // it is asked for either way.
    bool holdsBackgroundLayout_ = false;
    // The storage's text, kept up to date at every character edit, which the analysis hands to
    // its worker without copying the text on the main thread. Its length equals the storage's
    // after every edit the view hears of; restyle() copies the text whole.
    ChunkedTextCopy textCopy_;
    bool textCopyReleased_ = false;      // textCopy_ is empty until copied again
    bool analysisWorking_ = false;       // a worker is parsing for the current analysis task
    bool analysisWanted_ = false;        // an edit asked for an analysis while a worker parsed
    std::uint64_t analysesStarted_ = 0;  // worker parses begun; only grows
    std::uint64_t analysesReturned_ = 0; // worker parses whose task resumed; only grows
    // The parse behind the styling last applied, while the text is the one parsed: every
    // character edit and restyle() drop it. Only the latest is kept.
    std::optional<ParsedMarkdown> latestParse_;
    bool parseReleased_ = false; // releaseParse() since the last edit: keep no parse until one
};

} // namespace quillmere
