#pragma once

// The platform's text view: shows and edits the text of one text container, through its layout
// manager and text storage (platform/text). The editor and the reading view subclass it.
//
// Geometry: the container's origin in the view is textContainerOrigin() (by default the
// textContainerInset); a container point is a view point minus that origin. A vertically
// resizable view follows its text: its height is the used rectangle's plus the inset above and
// below, kept within minSize ... maxSize. A container whose width tracks the view is as wide as
// the view minus the inset on both sides.
//
// Selection and editing work on UTF-16 offsets, moved by grapheme cluster, word (ICU) and
// paragraph. Keys become action names ("insertNewline:", "deleteWordBackward:") through the key
// bindings; doCommand sends a name along the responder chain, so a subclass (or anything after
// the view in the chain) takes over a command by answering it. Each command is one undo step;
// typing is one step per word or per pause.
//
// Input methods compose outside the storage: the layout manager sets the marked (preedit) text
// in its line at the caret, underlined, and only the committed text reaches the storage, as one
// ordinary character edit.

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/Range.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/text/AttributeDictionary.hpp"
#include "platform/text/AttributeValue.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/views/LinkSafety.hpp"
#include "platform/views/View.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LayoutManager;
class TextContainer;
class TextStorage;
class TextView;
class TextFinder;
class SpellChecker;

// What a text view's delegate hears. Every method has a default that changes nothing.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    // The selection changed (not while a drag is still selecting).
    virtual void textViewDidChangeSelection(TextView&) {}
    // The text is about to change: false keeps it as it is. replacement is the new text.
    virtual bool shouldChangeTextInRange(TextView&, Range, std::u16string_view) { return true; }
    // The user's edit of the text is complete.
    virtual void textDidChange(TextView&) {}
    // A click on text that carries a link (the `link` attribute's value, a URL or a string):
    // true when the delegate handled it; otherwise the view opens the link through the desktop.
    virtual bool clickedOnLink(TextView&, const AttributeValue& /*link*/, std::int64_t /*index*/) {
        return false;
    }
    // The view is about to use its whole text (select all of it, search it): a delegate that
    // fills the text in steps completes it now.
    virtual void textViewWillUseWholeText(TextView&) {}
};

// Which side of a line break the caret keeps when the offset is at both (the end of one line
// and the start of the next).
enum class SelectionAffinity { upstream, downstream };

// How far one click selects: a double click selects words, a triple click paragraphs.
enum class SelectionGranularity { character, word, paragraph };

// A menu the host can show for a right click: items with titles and what they do.
struct TextMenuItem {
    std::string title;
    std::function<void()> action; // empty: a separator or a disabled item
};

class TextView : public View, public TextLayoutObserver {
public:
    // On a container that already belongs to a layout manager of a storage (the usual stack).
    TextView(Rect frame, std::shared_ptr<TextContainer> container);
    // With a storage, layout manager and container of its own, kept for the view's lifetime.
    explicit TextView(Rect frame = Rect());
    ~TextView() override;

    // --- The text system ---
    TextContainer* textContainer() const { return container_.get(); }
    LayoutManager* layoutManager() const;
    TextStorage* textStorage() const;
    // The text, or an empty one without a storage. It makes the storage's text contiguous:
    // code that runs at every keystroke reads the storage's characterAt and substring instead.
    std::u16string_view string() const;
    // The length of the text in UTF-16 units (0 without a storage).
    std::int64_t textLength() const;
    // Keeps a storage alive as long as the view (a stand-alone view, such as a print view,
    // whose maker keeps only the view).
    void keepTextStorage(std::shared_ptr<TextStorage> storage) { ownStorage_ = std::move(storage); }
    // Replaces the whole text (not undoable; the selection goes to the start).
    void setString(std::u16string_view text);

    // --- Geometry ---
    Size textContainerInset() const { return inset_; }
    void setTextContainerInset(Size inset);
    // Where the container's (0, 0) is in the view.
    virtual Point textContainerOrigin() const;
    Size minSize() const { return minSize_; }
    void setMinSize(Size size) { minSize_ = size; }
    Size maxSize() const { return maxSize_; }
    void setMaxSize(Size size) { maxSize_ = size; }
    bool isVerticallyResizable() const { return verticallyResizable_; }
    void setVerticallyResizable(bool resizable);
    // Sets the height the text needs (when vertically resizable). With lazy layout, a long text
    // is laid out only down to the bottom of what the enclosing clip view shows, and the height
    // of the rest is estimated from that part (as tall per character as the laid-out text).
    virtual void sizeToFit();
    void setFrameSize(Size size) override;
    // Lazy layout: opening or showing a long text costs the screen it shows, not the whole
    // text. The rest is laid out in the background (the layout manager's idle slices); until it
    // is, the view's height is an estimate, which the first layout pass after the layout reached
    // the end replaces by the real height. Whatever needs the real geometry of some text (a
    // caret, a point, a range scrolled to) lays out just as far as that text; the estimate then
    // grows to take it in. Off (the default), the height is always exact.
    void setLazyLayoutEnabled(bool enabled);
    // Whether the height is an estimate until layout reaches the end of the text.
    bool isHeightEstimated() const { return heightIsEstimate_; }
    // Lays a lazily laid-out text out to its end so that the view takes its real height (for
    // whatever needs the final height, such as a scroll to a fraction of it); nothing when the
    // height is exact already.
    void layOutToEnd();
    // Lays out the end of the text only (the text above may keep an estimated height) and
    // sizes the view to it: what a scroll to the end needs.
    void layOutEndOfText();
    // The layout manager tells the view of its container that it laid more text out in the
    // background, or reached the end of the text (atEnd): a lazily laid-out view estimates its
    // height again once the laid-out part has doubled, and takes its real height at the end,
    // at its next layout pass. So the scroll bar settles as layout proceeds.
    void textLayoutDidProgress(bool atEnd) override;
    // Text above what the enclosing clip view shows changed its height as it was laid out:
    // the clip view scrolls by as much, so the text shown stays where it is.
    void textLayoutDidShift(double below, double dy) override;
    void layout() override;

    // --- Look ---
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Color color);
    const Color& insertionPointColor() const { return insertionPointColor_; }
    void setInsertionPointColor(Color color) { insertionPointColor_ = std::move(color); }
    // Drawn over every run that carries a link: foregroundColor and underlineStyle are used,
    // for display only (the storage keeps its own attributes).
    const AttributeDictionary& linkTextAttributes() const { return linkTextAttributes_; }
    void setLinkTextAttributes(AttributeDictionary attributes);
    void draw(const Rect& dirtyRect, cairo_t* cr) override;
    // Printing: a page ends at the top of the first line the proposed bottom would cut (in any
    // column of a table), so no line is split between pages; a line too tall to move above
    // limit is cut where proposed.
    double adjustPageHeight(double top, double proposedBottom, double limit) const override;
    // A lazily laid-out text is laid out whole before it is cut into pages.
    void beginDocument() override;

    // --- Options ---
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_ || editable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    bool allowsUndo() const { return allowsUndo_; }
    void setAllowsUndo(bool allowsUndo) { allowsUndo_ = allowsUndo; }
    // The attributes text typed now takes. Once set, they follow the selection: moving the
    // caret gives them the attributes of the character before it (of the first at the start).
    const AttributeDictionary& typingAttributes() const { return typingAttributes_; }
    void setTypingAttributes(AttributeDictionary attributes);

    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- Selection ---
    Range selectedRange() const { return selectedRanges_.front(); }
    const std::vector<Range>& selectedRanges() const { return selectedRanges_; }
    void setSelectedRange(Range range);
    // Every selection change passes here. stillSelecting: a drag is under way (the delegate
    // hears of the selection once it ends).
    virtual void setSelectedRanges(std::vector<Range> ranges, SelectionAffinity affinity,
                                   bool stillSelecting);
    void scrollRangeToVisible(Range range);
    // Flashes a highlight over the range; it goes away by itself after a moment.
    void showFindIndicatorForRange(Range range);
    std::optional<Range> findIndicatorRange() const { return findIndicator_; }

    // --- Geometry of the text ---
    // The character offset nearest to a point of the view (a caret position).
    std::int64_t characterIndexForInsertion(Point pointInView);
    // The caret's rectangle at an offset, in the view.
    Rect caretRect(std::int64_t index);
    // The rectangles a range covers, one per line, in the view.
    std::vector<Rect> rectsForRange(Range range);
    // Whether the blinking caret is showing now.
    bool isCaretVisible() const { return caretOn_; }

    // --- Editing ---
    // Asks the delegate; false when the view is not editable.
    virtual bool shouldChangeTextInRange(Range range, std::u16string_view replacement);
    // Replaces characters of the storage (an undoable step when allowsUndo) with the typing
    // attributes, without asking anybody.
    void replaceCharacters(Range range, std::u16string_view text);
    // The user's edit is complete: tells the delegate.
    virtual void didChangeText();
    // Types text over the selection (or the marked text), as a key or an input method does.
    virtual void insertText(std::u16string_view text);
    // What typing, a paste or the newline and tab commands put into the storage for `text`,
    // before anybody is asked about the change. The base inserts the text as it is; a view of
    // a file's text gives new line breaks the form the file's own have.
    virtual std::u16string textToInsert(std::u16string_view text) const;
    // Ends the typing step: the next character typed starts an undo step of its own. A document
    // calls it when it saves or reads its file, so that typing on afterwards counts as a change.
    void breakUndoCoalescing() { breakTypingCoalescing(); }
    // Sends an action along the responder chain from this view; when nobody performs it the
    // window hears noResponderFor. Key bindings end here.
    bool doCommand(std::string_view action);
    // The action a key event is bound to, or empty.
    static std::string_view actionForKey(const Event& event);

    // The commands. Each is also an action of the same name with a colon ("insertNewline:").
    virtual void insertNewline(ActionSender* sender);
    virtual void insertTab(ActionSender* sender);
    virtual void insertBacktab(ActionSender* sender);
    void deleteBackward(ActionSender* sender);
    void deleteForward(ActionSender* sender);
    void deleteWordBackward(ActionSender* sender);
    void deleteWordForward(ActionSender* sender);
    void selectAll(ActionSender* sender);
    void cut(ActionSender* sender);
    void copy(ActionSender* sender);
    void paste(ActionSender* sender);

    // --- Input methods ---
    bool hasMarkedText() const { return !markedText_.empty(); }
    // The range the marked text stands for: at the caret, as long as the marked text (it is
    // not in the storage). (notFound, 0) without marked text.
    Range markedRange() const;
    const std::u16string& markedText() const { return markedText_; }
    // Composing text from the input method; selectedRange is inside the marked text.
    void setMarkedText(std::u16string_view text, Range selectedRange);
    // Commits the marked text as typed text.
    void unmarkText();
    // Drops the marked text without committing it.
    void discardMarkedText();

    // --- Links ---
    // Opens links nobody handled (a web or file link); the host installs the desktop's. What
    // reaches it is judged first (judgeLink): web, mail and document links go at once, other
    // kinds only after the link alerts' question, programs and scripts never.
    using LinkOpener = std::function<void(const std::string& url)>;
    static void setLinkOpener(LinkOpener opener);
    // Asks about links of other kinds and tells why a link stays shut; the host installs its
    // dialogs. Without any, such links are not opened.
    static void setLinkAlerts(std::shared_ptr<LinkAlerts> alerts);
    // The scheme of the system's own in-document anchors, which never go to the desktop.
    static constexpr std::string_view internalAnchorScheme = "x-quillmere-anchor";
    // The link at a character, or an empty value.
    AttributeValue linkAt(std::int64_t index) const;

    // --- Find ---
    bool usesFindBar() const { return usesFindBar_; }
    void setUsesFindBar(bool uses) { usesFindBar_ = uses; }
    bool isIncrementalSearchingEnabled() const { return incrementalSearching_; }
    void setIncrementalSearchingEnabled(bool enabled) { incrementalSearching_ = enabled; }
    // The find state (made on first use of Ctrl+F).
    TextFinder& finder();
    bool isFindBarVisible() const;

    // --- Spelling ---
    bool isContinuousSpellCheckingEnabled() const { return continuousSpellChecking_; }
    void setContinuousSpellCheckingEnabled(bool enabled);
    // Misspelt ranges found in the visible text so far.
    std::vector<Range> misspelledRanges();
    // Whether the word at `wordRange` is checked at all. Web addresses and mail addresses never
    // are; a subclass can also leave out text that is not prose (source code, say).
    virtual bool shouldCheckSpelling(Range wordRange) const {
        (void)wordRange;
        return true;
    }
    // The context menu for a point of the view: suggestions for a misspelt word under it, then
    // "Add to Dictionary", then Cut, Copy and Paste.
    std::vector<TextMenuItem> menuForPoint(Point pointInView);

    // --- Responder ---
    bool acceptsFirstResponder() const override { return isSelectable(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    void keyDown(const Event& event) override;
    // The chain's undo manager (the document's); a view outside any keeps one of its own.
    std::shared_ptr<UndoManager> undoManager() const override;
    void resetCursorRects() override;

    // Caret blinking: half a period on, half off; restarts at every selection change.
    static constexpr double caretBlinkPeriod = 1.0;
    // How long the find indicator stays.
    static constexpr double findIndicatorDuration = 0.5;
    // How often a drag held outside the visible text scrolls again, seconds.
    static constexpr double autoscrollInterval = 0.05;
    // A pause in typing this long starts a new undo step.
    static constexpr double typingPause = 1.0;

protected:
    // The part of the container that rect (view coordinates) shows.
    Rect containerRect(const Rect& viewRect) const;

private:
    class StorageObserver;
    friend class StorageObserver;
    friend class TextFinder;

    void registerActions();
    void attachToStorage();
    void storageDidEdit(Range editedRange, std::int64_t changeInLength);
    void containerWidthFollowsView();
    // The bottom of the laid-out text in the container (lays the text out to its end).
    double textBottom();
    // Whether a container y lies below the end of the text; lays out only down to y while the
    // text goes on below it.
    bool isBelowText(double y);
    // Sets the frame's height for a text `height` points tall (insets, limits and the clip
    // view's height applied).
    void fitHeight(double height);
    // Whether the enclosing clip view shows the view below its laid-out text while text
    // remains to be laid out.
    bool showsUnlaidText();

    void drawSelection(Range glyphRange);
    void drawHighlights(const std::vector<Range>& ranges, const Color& color, Range visible);
    void drawMarkedText();
    void drawSpelling(Range glyphRange);
    void drawCaret();
    void invalidateRange(Range range);
    bool isParagraphTerminatorAt(std::int64_t index) const;
    void openLink(const AttributeValue& link, std::int64_t index);
    void restartCaretBlink();
    void stopCaretBlink();

    // Selection helpers (TextViewSelection.cpp).
    void moveCaret(std::int64_t index, bool extend);
    // The movement commands (moveLeft:, pageDown: ...) as a table, each also in the form
    // that extends the selection (...AndModifySelection:).
    struct Move;
    struct Movement;
    void registerMovementActions();
    void runMovement(const Movement& movement, bool extend);
    std::int64_t lineMove(std::int64_t from, int lines);
    std::int64_t lineBoundary(std::int64_t from, bool toEnd);
    // Scrolls so that the caret at index stands `offset` points below the top of the visible
    // area, as far as the document allows (paging moves caret and view together).
    void placeCaretOnScreen(std::int64_t index, double offset);
    // A view without a caret pages as GTK's text views do: by pageFraction of the visible
    // height, so that the lines at the edge show again. False outside a scroll view.
    bool scrollPage(int direction);
    static constexpr double pageFraction = 0.9;
    Range rangeForGranularity(std::int64_t index, SelectionGranularity granularity);
    std::int64_t anchor() const;
    // After a selection change: the typing attributes become those of the text at the caret.
    void takeTypingAttributesFromText();

    // Editing helpers (TextViewEditing.cpp).
    struct EditStep;
    bool replaceSelection(Range range, std::u16string_view text, std::string_view actionName,
                          bool typing);
    void insertCommandText(std::u16string_view text, std::string_view actionName);
    void registerUndo(const std::shared_ptr<EditStep>& step);
    void undoStep(const EditStep& step);
    void invalidateMarkedText();
    void noteParagraphBottom(Range range, std::u16string_view replacement);
    void breakTypingCoalescing() { coalescing_ = false; }
    void deleteRange(Range range, std::string_view actionName);

    std::shared_ptr<TextContainer> container_;
    std::shared_ptr<TextStorage> ownStorage_; // only for a view that made its own text system
    std::shared_ptr<StorageObserver> observer_;
    std::weak_ptr<TextViewDelegate> delegate_;

    Size inset_;             // points around the container, each side
    Size minSize_;           // points
    Size maxSize_{1e7, 1e7}; // points
    bool verticallyResizable_ = true;
    bool lazyLayout_ = false;
    bool heightIsEstimate_ = false;  // the frame's height extrapolates the laid-out part
    bool heightNeedsUpdate_ = false; // layout reached the end or the width changed since
    double heightPerCharacter_ = 0;  // points per UTF-16 unit of the estimate; 0: not measured
    std::int64_t heightSample_ = 0;  // UTF-16 units laid out when it was measured

    bool drawsBackground_ = true;
    Color backgroundColor_ = Color::textBackground();
    Color insertionPointColor_ = Color::label();
    Color selectionColor_ = Color::controlAccent().withAlphaComponent(0.3);
    AttributeDictionary linkTextAttributes_;
    AttributeDictionary typingAttributes_;

    bool editable_ = true;
    bool selectable_ = true;
    bool allowsUndo_ = true;
    bool usesFindBar_ = false;
    bool incrementalSearching_ = false;
    bool continuousSpellChecking_ = false;

    std::vector<Range> selectedRanges_{Range{0, 0}}; // never empty; UTF-16 offsets
    SelectionAffinity affinity_ = SelectionAffinity::downstream;
    SelectionGranularity granularity_ = SelectionGranularity::character;
    std::int64_t anchor_ = -1; // fixed end of the selection when extending; -1: start
    Range dragOrigin_;         // what the click that began a drag selected
    double goalX_ = -1;        // x (container) up/down keep; -1: take the caret's
    std::optional<AttributeValue> pendingLink_; // a link under mouseDown, until mouseUp
    std::int64_t pendingLinkIndex_ = 0;
    bool dragged_ = false;

    std::u16string markedText_; // input method preedit; never in the storage
    Range markedSelection_;     // inside markedText_

    bool isEditing_ = false;                      // the view itself is changing the storage
    std::optional<double> editedParagraphBottom_; // before the view's own edit; none: unknown
    bool coalescing_ = false;              // the last undo step is typing that more typing may join
    std::shared_ptr<EditStep> typingStep_; // that step, grown in place by more typing
    double lastTypingTime_ = 0;            // clock seconds of the last typed character
    mutable std::shared_ptr<UndoManager> ownUndoManager_; // only without one in the chain

    bool caretOn_ = false;
    Clock::TimerId blinkTimer_ = 0;
    std::shared_ptr<std::function<void()>> blinkStep_; // the repeating blink; null: stopped
    std::optional<Range> findIndicator_;
    Clock::TimerId findIndicatorTimer_ = 0;
    Clock::TimerId autoscrollTimer_ = 0; // repeats a drag held outside the visible text
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // timers check it

    std::unique_ptr<TextFinder> finder_;
    std::unique_ptr<SpellChecker> spellChecker_;
};

} // namespace platform
