#pragma once

#include "core/document/Heading.hpp"
#include "core/document/ParsedMarkdown.hpp"
#include "core/document/TextStatistics.hpp"
#include "core/editor/ChunkedTextCopy.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/Range.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/views/ViewController.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class ScrollView;
class View;
} // namespace platform

namespace quillmere {

class ColumnScrollView;
class EditorTextView;
class MarkdownDocument;
class MarkdownPreviewView;

// The content of a document window: the source editor, built on the document's own text
// storage, and the rendered reading view, made the first time it is needed. Exactly one of the
// two shows; a switch carries the reading position over as a fraction of the scrollable height.
// While the text changes, the word count (350 ms after the last edit, counted off the main
// thread) and, in read mode, the reading view (150 ms after the last edit) are brought up to
// date by one pending task each; a newer edit cancels and replaces the pending one.
//
// Made with std::make_shared; main thread only.
class DocumentViewController : public platform::ViewController {
public:
    enum class Mode { edit, read };
    static std::string_view rawValue(Mode mode);
    // "edit" and "read" exactly; anything else makes no mode.
    static std::optional<Mode> modeFromRawValue(std::string_view raw);
    // The user default that holds the mode last chosen in any window.
    static constexpr const char* modeDefaultsKey = "DocumentMode";

    // Delays of the debounced work, in seconds.
    static constexpr double statisticsDelay = 0.35;
    static constexpr double previewRefreshDelay = 0.15;
    // In edit mode the outline of the text is made on a worker this long after opening and
    // after the last edit, so that the outline menu of a long text opens at once.
    static constexpr double outlineDelay = 1.0;
    // How often a due outline looks again whether the editor's analysis came back, seconds.
    static constexpr double outlineAnalysisPoll = 0.05;
    // After a switch (and after a change of the text in read mode) the mode not shown keeps
    // what it can rebuild this long, seconds, so that switching back and forth costs nothing;
    // then releaseHiddenMode() gives it back.
    static constexpr double hiddenModeReleaseDelay = 5.0;
    // Size of the root view, in points; also the default content size of the document window.
    static constexpr double viewWidth = 860;
    static constexpr double viewHeight = 900;

    // document: not owned; it owns the window controller that owns this controller, so it
    // outlives it. The mode comes from the user default "DocumentMode".
    explicit DocumentViewController(MarkdownDocument& document);
    ~DocumentViewController() override;

    void loadView() override;
    void viewDidAppear() override;

    // Observer of the storage's did-process-editing notification: a character edit makes the
    // reading view stale and restarts the count (and, in read mode, the refresh).
    void documentTextDidChange(const platform::Notification& notification);

    // Shows the given mode (nothing at all when it is showing already) and remembers it in the
    // user defaults for windows opened later.
    void switchMode(Mode mode);
    Mode mode() const { return mode_; }

    // Receives each delivered word count (set by the window controller).
    std::function<void(const TextStatistics&)> onStatistics;

    // The document's headings in the mode showing, the entries of the outline menu: the reading
    // view's (re-rendered first when stale), or those of a parse of the current text in edit
    // mode (ranges in the source, no slugs).
    std::vector<Heading> outlineHeadings();
    // Shows heading index of outlineHeadings(); an index outside it does nothing.
    void revealHeading(int index);
    // Whether the edit-mode outline of the current text is made already (for tests).
    bool hasCurrentOutline() const { return outline_ && outline_->version == textVersion_; }

    // The fraction of the scrollable height scrolled, from 0 to 1; 0 when nothing scrolls.
    static double scrollFraction(platform::ScrollView& scrollView);
    // Scrolls to the fraction once the document view's height is final; nothing when nothing
    // scrolls.
    static void setScrollFraction(double fraction, platform::ScrollView& scrollView);

    // --- Parts, for the window controller and tests ---
    const std::shared_ptr<ColumnScrollView>& editorScrollView() const { return editorScrollView_; }
    const std::shared_ptr<EditorTextView>& editor() const { return editor_; }
    // The reading view, made on first use.
    MarkdownPreviewView& preview();
    bool hasPreview() const { return preview_ != nullptr; }
    bool previewIsStale() const { return previewIsStale_; }
    // Renderings made so far (each refresh of a stale reading view is one).
    int renderCount() const { return renderCount_; }
    // Word counts handed to a worker so far.
    int countsStarted() const { return countsStarted_; }
    // Parses of the text made here for an outline or a rendering, because the editor had none
    // of the current text to share.
    int parsesMade() const { return parsesMade_; }

    // Gives back what the mode not shown can rebuild. In edit mode: the reading view (its
    // rendering and layout), rendered again when read mode shows. In read mode: the editor's
    // Pango layouts (its line geometry stays, so the switch back lands where it should and
    // draws its first screen at once), its copy of the text for workers (copied again on the
    // way back) and the memory that parses keep for the next parse
    // (several times the text's size); nothing while the editor's analysis is still working.
    // Answers whether it released anything.
    bool releaseHiddenMode();

    // Internal steps, public for tests.
    void scheduleStatistics(double delay);
    void scheduleHiddenModeRelease();
    void scheduleOutline();
    // Renders the current text into a stale reading view: in one step, or in slices from the
    // top-level block that holds the source offset `start` (see displayInSlices).
    void refreshPreviewIfStale();
    void renderPreviewInSlices(std::int64_t start);
    // Parses the current text on a worker, then renders it in slices from `start` into a
    // reading view still stale and showing; the reading view shows nothing meanwhile.
    void parseForPreview(std::int64_t start);
    // UTF-16 units of text from which a reading view that has no parse to share parses on a
    // worker: about 100 ms of parsing on the main thread.
    static constexpr std::int64_t workerParseLength = 1 << 20;
    void showPreview(bool preservingScroll);
    void focusActiveView();

private:
    // The outline of one version of the text.
    struct Outline {
        std::uint64_t version = 0;
        std::vector<Heading> items;
    };

    std::shared_ptr<DocumentViewController> self();
    // Gives the editor back what read mode took (see releaseHiddenMode) once it shows again.
    void restoreEditor();
    // Runs `release` on a worker and gives the pages freed (its answer, bytes) back to the
    // system.
    static void giveBackToSystem(std::function<std::size_t()> release);
    // Bytes a reading view holds per UTF-16 unit of the text, about (its rendering, runs,
    // layout): tells the allocator how much a release gave back.
    static constexpr std::size_t hiddenPreviewBytesPerUnit = 20;
    // The current text as shared chunks, for a worker to join (the editor's copy when it
    // follows the document's storage).
    ChunkedTextCopy::Blocks textBlocks() const;
    // The outline of the current text: the one made in the background when it is current,
    // else a fresh parse.
    const std::vector<Heading>& currentOutline();
    // The editor's parse of the current text, or nothing when it has none (it is not current,
    // or was released, or the editor does not follow the document's storage).
    std::optional<ParsedMarkdown> editorParse() const;
    // The editor's parse of the current text, taken from it, or a parse made here.
    ParsedMarkdown currentParse();

    // Whether the document is still there: the desktop may let go of a closed window (and so of
    // this controller) a moment after the document went, and a pending task must then leave it
    // alone. Always true for a document that no shared pointer held when this was made.
    bool hasDocument() const { return !tracksDocumentLife_ || !documentLife_.expired(); }

    MarkdownDocument* document_;                            // non-owning, see the constructor
    std::weak_ptr<const platform::Responder> documentLife_; // expires with the document
    bool tracksDocumentLife_ = false; // documentLife_ came from a document held by a shared pointer
    Mode mode_;
    std::shared_ptr<ColumnScrollView> editorScrollView_; // set by loadView
    std::shared_ptr<EditorTextView> editor_;             // set by loadView
    std::shared_ptr<MarkdownPreviewView> preview_;       // null until first used
    bool previewIsStale_ = true; // the reading view does not show the current text
    platform::Task statisticsTask_;
    platform::Task previewTask_;
    platform::Task outlineTask_;
    platform::Task releaseTask_; // the pending releaseHiddenMode()
    // The reading view's selection when it was given back, for the same text shown again.
    struct HiddenSelection {
        std::uint64_t version = 0; // textVersion_ of the text it was made in
        std::vector<platform::Range> ranges;
    };
    std::optional<HiddenSelection> hiddenPreviewSelection_;
    // The editor's layout cache budget while it shows (bytes); 0: none saved, the editor's
    // budget is its own.
    std::size_t editorLayoutCacheBudget_ = 0;
    // Whether a worker counts (or outlines) for the task, and whether an edit asked for a newer
    // count (outline) meanwhile.
    bool statisticsWorking_ = false;
    bool statisticsWanted_ = false;
    bool outlineWorking_ = false;
    bool outlineWanted_ = false;
    std::uint64_t textVersion_ = 0;  // character edits of the document's text; only grows
    std::optional<Outline> outline_; // the last outline made; absent: none yet
    platform::NotificationCenter::Token textObserver_; // never removed by hand: held weakly
    int renderCount_ = 0;
    int countsStarted_ = 0;
    int parsesMade_ = 0;
};

} // namespace quillmere
