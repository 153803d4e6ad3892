// The text view's editing: key bindings, typing, deletion, the clipboard, input method
// composition, and undo. Every change of the text goes through replaceSelection, which records
// the step that undoes it; typing joins the open typing step until a pause, a new word, or any
// other change of selection or text.

#include "platform/foundation/TextLines.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextBoundaries.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Pasteboard.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/TextFinder.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/Window.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

// The cluster boundary before or after index, read from the paragraphs around it only (a
// keystroke must not make a long text contiguous).
std::int64_t clusterBoundaryNear(const TextStorage* storage, std::int64_t index, bool forward) {
    // Without a storage the index comes back unchanged, so the deletion commands get an empty
    // range and deleteRange does nothing.
    if (!storage)
        return index;
    // Both paragraphs are needed at a paragraph's start, where the character before the index is
    // the previous paragraph's terminator. In "A\nB" with index 2 the window is 0 to 3, so the
    // backward boundary can be found at 1. The max keeps the lookup valid at index 0.
    const Range window =
        unionRange(storage->paragraphRangeFor(Range{std::max<std::int64_t>(index - 1, 0), 0}),
                   storage->paragraphRangeFor(Range{index, 0}));
    const std::u16string text = storage->substring(window);
    // The boundary functions count from the start of the copied window, so its location is taken
    // off here and added back to the result. With a window at 100, index 105 becomes 5, and a
    // boundary at 4 is returned as 104.
    const std::int64_t local = index - window.location;
    return window.location + (forward ? boundaries::nextCluster(text, local)
                                      : boundaries::previousCluster(text, local));
}

constexpr auto shift = ModifierFlags::shift;
constexpr auto control = ModifierFlags::control;
constexpr auto none = ModifierFlags::none;

// One row of a binding table. Modifiers must match exactly, so each chord with Shift needs a row
// of its own, and character stays 0 where the key itself identifies the row.
struct KeyBinding {
    Key key;
    char16_t character; // for Key::character: the lower-case letter
    ModifierFlags modifiers;
    std::string_view action;
};

// The chords of this desktop's text fields (GTK's GtkTextView bindings).
constexpr std::array keyBindings = {
    KeyBinding{Key::left, 0, none, "moveLeft:"},
    KeyBinding{Key::left, 0, shift, "moveLeftAndModifySelection:"},
    KeyBinding{Key::left, 0, control, "moveWordLeft:"},
    KeyBinding{Key::left, 0, control | shift, "moveWordLeftAndModifySelection:"},
    KeyBinding{Key::right, 0, none, "moveRight:"},
    KeyBinding{Key::right, 0, shift, "moveRightAndModifySelection:"},
    KeyBinding{Key::right, 0, control, "moveWordRight:"},
    KeyBinding{Key::right, 0, control | shift, "moveWordRightAndModifySelection:"},
    KeyBinding{Key::up, 0, none, "moveUp:"},
    KeyBinding{Key::up, 0, shift, "moveUpAndModifySelection:"},
    KeyBinding{Key::up, 0, control, "moveToBeginningOfParagraph:"},
    KeyBinding{Key::up, 0, control | shift, "moveToBeginningOfParagraphAndModifySelection:"},
    KeyBinding{Key::down, 0, none, "moveDown:"},
    KeyBinding{Key::down, 0, shift, "moveDownAndModifySelection:"},
    KeyBinding{Key::down, 0, control, "moveToEndOfParagraph:"},
    KeyBinding{Key::down, 0, control | shift, "moveToEndOfParagraphAndModifySelection:"},
    KeyBinding{Key::home, 0, none, "moveToBeginningOfLine:"},
    KeyBinding{Key::home, 0, shift, "moveToBeginningOfLineAndModifySelection:"},
    KeyBinding{Key::home, 0, control, "moveToBeginningOfDocument:"},
    KeyBinding{Key::home, 0, control | shift, "moveToBeginningOfDocumentAndModifySelection:"},
    KeyBinding{Key::end, 0, none, "moveToEndOfLine:"},
    KeyBinding{Key::end, 0, shift, "moveToEndOfLineAndModifySelection:"},
    KeyBinding{Key::end, 0, control, "moveToEndOfDocument:"},
    KeyBinding{Key::end, 0, control | shift, "moveToEndOfDocumentAndModifySelection:"},
    KeyBinding{Key::pageUp, 0, none, "pageUp:"},
    KeyBinding{Key::pageUp, 0, shift, "pageUpAndModifySelection:"},
    KeyBinding{Key::pageDown, 0, none, "pageDown:"},
    KeyBinding{Key::pageDown, 0, shift, "pageDownAndModifySelection:"},
    KeyBinding{Key::backspace, 0, none, "deleteBackward:"},
    KeyBinding{Key::backspace, 0, shift, "deleteBackward:"},
    KeyBinding{Key::backspace, 0, control, "deleteWordBackward:"},
    KeyBinding{Key::deleteForward, 0, none, "deleteForward:"},
    KeyBinding{Key::deleteForward, 0, control, "deleteWordForward:"},
    KeyBinding{Key::deleteForward, 0, shift, "cut:"},
    KeyBinding{Key::enter, 0, none, "insertNewline:"},
    KeyBinding{Key::enter, 0, shift, "insertNewline:"},
    KeyBinding{Key::tab, 0, none, "insertTab:"},
    KeyBinding{Key::tab, 0, shift, "insertBacktab:"},
    KeyBinding{Key::escape, 0, none, "cancelOperation:"},
    KeyBinding{Key::character, u'a', control, "selectAll:"},
    KeyBinding{Key::character, u'c', control, "copy:"},
    KeyBinding{Key::character, u'x', control, "cut:"},
    KeyBinding{Key::character, u'v', control, "paste:"},
    KeyBinding{Key::character, u'z', control, "undo:"},
    KeyBinding{Key::character, u'z', control | shift, "redo:"},
    KeyBinding{Key::character, u'y', control, "redo:"},
    KeyBinding{Key::character, u'f', control, "performFindPanelAction:"},
    KeyBinding{Key::character, u'g', control, "findNext:"},
    KeyBinding{Key::character, u'g', control | shift, "findPrevious:"},
};

// A view without a caret (not editable) has nothing for these keys to move: they scroll the
// enclosing scroll view instead, as GTK's text view does with its cursor hidden, and Space pages
// as in the desktop's readers.
constexpr std::array scrollBindings = {
    KeyBinding{Key::pageDown, 0, none, "scrollPageDown:"},
    KeyBinding{Key::pageUp, 0, none, "scrollPageUp:"},
    KeyBinding{Key::character, u' ', none, "scrollPageDown:"},
    KeyBinding{Key::character, u' ', shift, "scrollPageUp:"},
    KeyBinding{Key::down, 0, none, "scrollLineDown:"},
    KeyBinding{Key::up, 0, none, "scrollLineUp:"},
    KeyBinding{Key::home, 0, none, "scrollToBeginningOfDocument:"},
    KeyBinding{Key::home, 0, control, "scrollToBeginningOfDocument:"},
    KeyBinding{Key::end, 0, none, "scrollToEndOfDocument:"},
    KeyBinding{Key::end, 0, control, "scrollToEndOfDocument:"},
};

// Returns the action of the first matching row, or an empty view that callers test with empty().
// The size is a template parameter so that tables of different lengths share one lookup.
template <std::size_t count>
std::string_view bindingFor(const std::array<KeyBinding, count>& bindings, const Event& event) {
    // Modifiers other than these three are dropped before the comparison. Option stays in although
    // no row has it, so a chord held with Option matches nothing instead of the plain key's
    // action.
    const ModifierFlags modifiers =
        event.modifierFlags() &
        (ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option);
    // Lower-casing lets Ctrl+Shift+Z match the row for u'z' even when the event reports a capital.
    // An event without characters leaves 0, which no character row has.
    char16_t character = 0;
    if (event.key() == Key::character && !event.charactersIgnoringModifiers().empty())
        character = char16_t(u_tolower(event.charactersIgnoringModifiers().front()));
    for (const KeyBinding& binding : bindings) {
        if (binding.key != event.key() || binding.modifiers != modifiers)
            continue;
        if (binding.key == Key::character && binding.character != character)
            continue;
        return binding.action;
    }
    return {};
}

// Used only to decide where typing starts a new undo step; the word deletions take their
// boundaries from ICU. Counting the underscore as part of a word keeps foo_bar in one step.
bool isWordCharacter(char16_t unit) { return u_isalnum(unit) || unit == u'_'; }

} // namespace

// The undo of one replacement: put oldText back over `range` and select selectionBefore. Typing
// that continues a step grows it in place, so the step is shared with the closure that undoes it.
struct TextView::EditStep {
    // Empty when the step was a deletion: then it only marks where oldText goes back.
    Range range;            // the new text's place in the storage
    std::u16string oldText; // what it replaced
    std::vector<Range> selectionBefore;
    // Not used by the undo itself: it becomes the selectionBefore of the inverse step, so that a
    // redo puts the caret where the edit left it.
    std::vector<Range> selectionAfter;
    // Empty when the change has no name to show; registerUndo then leaves the manager's action
    // name alone.
    std::string actionName;
};

// Looks in the general table only. The scroll bindings depend on whether the view is editable,
// which a static function can't know, so keyDown consults them itself.
std::string_view TextView::actionForKey(const Event& event) {
    return bindingFor(keyBindings, event);
}

// The names must equal those in the key binding table, since doCommand finds an action by its
// string. The newline and tab actions call virtual methods, so a subclass's override is reached
// from the keyboard without registering anything again.
void TextView::registerActions() {
    registerMovementActions();
    addAction("insertNewline:", [this](ActionSender* sender) { insertNewline(sender); });
    addAction("insertTab:", [this](ActionSender* sender) { insertTab(sender); });
    addAction("insertBacktab:", [this](ActionSender* sender) { insertBacktab(sender); });
    addAction("deleteBackward:", [this](ActionSender* sender) { deleteBackward(sender); });
    addAction("deleteForward:", [this](ActionSender* sender) { deleteForward(sender); });
    addAction("deleteWordBackward:", [this](ActionSender* sender) { deleteWordBackward(sender); });
    addAction("deleteWordForward:", [this](ActionSender* sender) { deleteWordForward(sender); });
    addAction("selectAll:", [this](ActionSender* sender) { selectAll(sender); });
    addAction("cut:", [this](ActionSender* sender) { cut(sender); });
    addAction("copy:", [this](ActionSender* sender) { copy(sender); });
    addAction("paste:", [this](ActionSender* sender) { paste(sender); });
    addAction("undo:", [this](ActionSender*) {
        if (auto manager = undoManager(); manager && manager->canUndo()) {
            // A composition is committed first, so it enters the history as typing and is what
            // this undo takes back.
            unmarkText();
            breakTypingCoalescing();
            manager->undo();
        }
    });
    addAction("redo:", [this](ActionSender*) {
        if (auto manager = undoManager(); manager && manager->canRedo()) {
            // The composition is not committed here as it is for undo, since that would be a new
            // edit in the middle of a redo; undoStep drops it instead.
            breakTypingCoalescing();
            manager->redo();
        }
    });
    addAction("performFindPanelAction:", [this](ActionSender*) {
        // The setting governs only opening the bar from this action; findNext and findPrevious
        // below work without asking it.
        if (usesFindBar_)
            finder().showFindBar();
    });
    addAction("findNext:", [this](ActionSender*) { finder().findNext(TextFinder::forward); });
    addAction("findPrevious:", [this](ActionSender*) { finder().findNext(TextFinder::backward); });
    addAction("cancelOperation:", [this](ActionSender*) {
        // One press does one thing: with a composition open and the find bar showing, the first
        // Escape drops the composition and the next hides the bar.
        if (hasMarkedText())
            discardMarkedText();
        else if (isFindBarVisible())
            finder().hideFindBar();
    });
}

// Asked afresh each time, so a view placed in a document later uses that document's manager from
// then on. The fallback is made at first need, which is why the member is mutable.
std::shared_ptr<UndoManager> TextView::undoManager() const {
    if (auto manager = View::undoManager())
        return manager;
    // A view outside any document keeps its own history.
    if (!ownUndoManager_)
        ownUndoManager_ = std::make_shared<UndoManager>();
    return ownUndoManager_;
}

void TextView::keyDown(const Event& event) {
    // The find bar has first claim on keys while it shows; those it declines go on through the
    // steps below.
    if (finder_ && finder_->isVisible() && finder_->handleKey(event))
        return;
    // This table comes before the general one, so in a read-only view Home scrolls and does not
    // move a caret. Keys it lacks, such as Ctrl+C, still reach the general bindings.
    if (!editable_) {
        const std::string_view scroll = bindingFor(scrollBindings, event);
        if (!scroll.empty()) {
            // The end of a lazily laid-out text is where its last line really is.
            if (scroll == "scrollToEndOfDocument:")
                layOutEndOfText();
            // Paging is done here when there is a scroll view. Otherwise, and for the line and
            // document scrolls, the name goes along the responder chain.
            const bool paging = scroll == "scrollPageDown:" || scroll == "scrollPageUp:";
            if (!paging || !scrollPage(scroll == "scrollPageDown:" ? 1 : -1))
                doCommand(scroll);
            return;
        }
    }
    const std::string_view action = actionForKey(event);
    // A bound key ends here whether or not anybody performed its action, so it never falls through
    // to typing.
    if (!action.empty()) {
        doCommand(action);
        return;
    }
    // Unbound chords with Control or Command must not type their letter. Option is not tested, so
    // characters produced with it are inserted like others.
    const bool commandChord = contains(event.modifierFlags(), ModifierFlags::control) ||
                              contains(event.modifierFlags(), ModifierFlags::command);
    if (event.key() == Key::character && !commandChord && !event.characters().empty() &&
        editable_) {
        insertText(event.characters());
        return;
    }
    View::keyDown(event);
}

bool TextView::doCommand(std::string_view action) { return tryToPerform(action, this); }

// Pages the enclosing scroll view; direction is 1 for down and -1 for up. A visible height of 555
// points gives 499.5, floored to 499. True means a scroll view was found, not that it had room to
// move, so at the end of the text keyDown sends no further command.
bool TextView::scrollPage(int direction) {
    const std::shared_ptr<ClipView> clip = enclosingClipView();
    auto* scrollView = clip ? dynamic_cast<ScrollView*>(clip->superviewPointer()) : nullptr;
    if (!scrollView)
        return false;
    // Whole points, so that the text lands on the pixels it was drawn on.
    scrollView->scrollVerticallyBy(direction * std::floor(clip->bounds().height() * pageFraction));
    return true;
}

// --- Changing the text ---

bool TextView::shouldChangeTextInRange(Range range, std::u16string_view replacement) {
    // Checked before the delegate, which therefore is never asked about a change that can't
    // happen. Undo and replaceCharacters do not pass through here.
    if (!editable_ || !textStorage())
        return false;
    if (auto delegate = this->delegate())
        return delegate->shouldChangeTextInRange(*this, range, replacement);
    return true;
}

// Called after the user's edits and after an undo or redo, but not by replaceCharacters: code that
// changes the text that way tells the delegate itself if it needs to hear.
void TextView::didChangeText() {
    if (auto delegate = this->delegate())
        delegate->textDidChange(*this);
}

void TextView::replaceCharacters(Range range, std::u16string_view text) {
    replaceSelection(range, text, "", false);
}

// Replaces the range, puts the caret after the new text and records the undo step. It neither asks
// nor tells the delegate; callers do both. False means there is no storage; true is returned also
// when undo is off and nothing was recorded.
bool TextView::replaceSelection(Range range, std::u16string_view text, std::string_view actionName,
                                bool typing) {
    TextStorage* storage = textStorage();
    if (!storage)
        return false;
    const auto length = storage->length();
    // The location is clamped first because the limit on the length depends on it. In a text of 10
    // units, {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}, an insertion at the end.
    range.location = std::clamp<std::int64_t>(range.location, 0, length);
    range.length = std::clamp<std::int64_t>(range.length, 0, length - range.location);
    // The old text and the selection have to be taken before the storage changes; afterwards
    // neither can be recovered for the undo step.
    std::u16string oldText = storage->substring(range);
    const std::vector<Range> before = selectedRanges_;
    const Range inserted{range.location, static_cast<std::int64_t>(text.size())};

    // Must come before the edit, because it measures the paragraph as it is laid out now.
    noteParagraphBottom(range, text);
    isEditing_ = true;
    storage->beginEditing();
    storage->replaceCharacters(range, text);
    // A deletion leaves no characters to style, and without typing attributes the storage's own
    // choice for the inserted text stands.
    if (!typingAttributes_.empty() && !text.empty())
        storage->setAttributes(typingAttributes_, inserted);
    storage->endEditing();
    const std::vector<Range> after{Range{inserted.max(), 0}};
    anchor_ = inserted.max();
    setSelectedRanges(after, SelectionAffinity::downstream, false);
    isEditing_ = false;

    auto manager = allowsUndo_ ? undoManager() : nullptr;
    if (!manager)
        return true;
    const double now = Clock::current().now();
    // Typing joins the open step when it goes on where the step ended, soon enough, and does
    // not start a new word.
    const bool startsWord = !text.empty() && isWordCharacter(text.front()) && range.location > 0 &&
                            !isWordCharacter(storage->characterAt(range.location - 1));
    // The range must be empty because a step keeps only the text its first replacement removed.
    // Typing "foo bar" at 10 opens a step at {10, 1} that grows to {10, 4} with the space; the b
    // follows a non-word character and opens a second step at 14.
    if (typing && coalescing_ && typingStep_ && range.empty() &&
        range.location == typingStep_->range.max() && now - lastTypingTime_ < typingPause &&
        !startsWord) {
        // The undo closure holds this same object, so lengthening its range is enough and nothing
        // new is registered. selectionBefore stays that of the first character.
        typingStep_->range.length += inserted.length;
        typingStep_->selectionAfter = after;
        lastTypingTime_ = now;
        return true;
    }
    auto step = std::make_shared<EditStep>(
        EditStep{inserted, std::move(oldText), before, after, std::string(actionName)});
    registerUndo(step);
    // Only typing leaves a step open. Any other replacement closes it, so the next typed character
    // can't be added to a paste or a deletion.
    coalescing_ = typing;
    typingStep_ = typing ? step : nullptr;
    lastTypingTime_ = now;
    return true;
}

// Leaves editedParagraphBottom_ empty, meaning unknown, whenever the shortcut does not hold; each
// early return below is such a case.
void TextView::noteParagraphBottom(Range range, std::u16string_view replacement) {
    // An edit inside one paragraph that is not the last changes the height of the text only
    // when that paragraph's height changes; remembering its bottom lets the view skip laying
    // the text out to its end after such a keystroke.
    editedParagraphBottom_.reset();
    LayoutManager* manager = layoutManager();
    TextStorage* storage = textStorage();
    if (!manager || !storage ||
        std::any_of(replacement.begin(), replacement.end(), isParagraphTerminator))
        return;
    // Removing a terminator joins two paragraphs, just as inserting one splits a paragraph, so one
    // paragraph's bottom would no longer tell the whole change. The characters are read singly to
    // avoid making the storage contiguous.
    for (std::int64_t i = range.location; i < range.max(); ++i)
        if (isParagraphTerminator(storage->characterAt(i)))
            return;
    const Range paragraph = storage->paragraphRangeFor(range);
    // The last paragraph's bottom is the end of the text itself, so nothing below it could be
    // spared.
    if (paragraph.empty() || paragraph.max() >= storage->length())
        return;
    // The last character, normally the terminator, lies in the paragraph's last line. For a
    // paragraph at {20, 15} that is character 34.
    editedParagraphBottom_ = manager->lineFragmentRect(paragraph.max() - 1).maxY();
}

void TextView::registerUndo(const std::shared_ptr<EditStep>& step) {
    auto manager = undoManager();
    if (!manager)
        return;
    // The undo manager can outlive the view, so the closure holds the view weakly and does nothing
    // once it is gone. The step is held strongly and shared, not copied, so later typing that
    // grows it is undone too.
    std::weak_ptr<Responder> weak = weak_from_this();
    manager->registerUndo(
        [weak, step] {
            if (auto self = std::static_pointer_cast<TextView>(weak.lock()))
                self->undoStep(*step);
        },
        this);
    if (!step->actionName.empty())
        manager->setActionName(step->actionName);
}

// Runs for both undo and redo. If "cat" at 5 was replaced by "horse", the step is {5, 5} with
// "cat": undoing puts "cat" back and registers {5, 3} with "horse" and the two selections swapped,
// which is the redo.
void TextView::undoStep(const EditStep& step) {
    TextStorage* storage = textStorage();
    if (!storage)
        return;
    const auto length = storage->length();
    Range range = step.range;
    // Guards against a text that has become shorter than the step expects: {8, 4} in a text of 10
    // units becomes {8, 2}.
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    // Read before the replacement, since this is the text the inverse step has to bring back.
    std::u16string current = storage->substring(range);
    discardMarkedText();
    isEditing_ = true;
    storage->replaceCharacters(range, step.oldText);
    isEditing_ = false;
    // typingStep_ may still point to the step just undone; closing it keeps the next typed
    // character from growing a step that has left the stack.
    breakTypingCoalescing();
    // The inverse goes to the other stack (redo while undoing, undo while redoing).
    registerUndo(std::make_shared<EditStep>(
        EditStep{Range{range.location, static_cast<std::int64_t>(step.oldText.size())},
                 std::move(current), step.selectionAfter, step.selectionBefore, step.actionName}));
    // The old anchor belongs to the selection before the undo. With -1, extending starts from the
    // restored selection's start.
    anchor_ = -1;
    setSelectedRanges(step.selectionBefore, SelectionAffinity::downstream, false);
    breakTypingCoalescing();
    scrollRangeToVisible(selectedRange());
    didChangeText();
}

std::u16string TextView::textToInsert(std::u16string_view text) const {
    return std::u16string(text);
}

void TextView::insertText(std::u16string_view typed) {
    if (!editable_)
        return;
    // Converted before the delegate is asked, so it judges exactly the text that would enter the
    // storage.
    const std::u16string text = textToInsert(typed);
    // Committed input method text replaces the marked text, which stands at the caret.
    if (hasMarkedText()) {
        // The composition leaves the layout before the storage is edited, so it is not shown
        // beside its committed form. It is gone even if the delegate then refuses the change.
        markedText_.clear();
        invalidateMarkedText();
    }
    const Range range = selectedRange();
    if (!shouldChangeTextInRange(range, text))
        return;
    // Typing over a selection opens a new step, which the following characters join. Typing "dog"
    // over a selected "cat" is one step, and a single undo brings "cat" back.
    if (!range.empty())
        breakTypingCoalescing();
    if (replaceSelection(range, text, "Typing", true)) {
        didChangeText();
        scrollRangeToVisible(selectedRange());
    }
}

void TextView::insertCommandText(std::u16string_view given, std::string_view actionName) {
    const Range range = selectedRange();
    if (!editable_)
        return;
    const std::u16string text = textToInsert(given);
    if (!shouldChangeTextInRange(range, text))
        return;
    // The typing step is closed on both sides: the command gets a step of its own, and what is
    // typed next starts another.
    breakTypingCoalescing();
    replaceSelection(range, text, actionName, false);
    breakTypingCoalescing();
    didChangeText();
    scrollRangeToVisible(selectedRange());
}

// "Typing" is only the name shown for the undo step; a newline or tab does not join the typing
// around it.
void TextView::insertNewline(ActionSender*) { insertCommandText(u"\n", "Typing"); }

void TextView::insertTab(ActionSender*) { insertCommandText(u"\t", "Typing"); }

// Does nothing here, but being registered as an action it still answers Shift+Tab, and a subclass
// can give it a meaning.
void TextView::insertBacktab(ActionSender*) {}

// The common end of the deletion commands. At the start of the text deleteBackward arrives with
// {0, 0} and stops here; the delegate is tested last, so it isn't asked about a deletion of
// nothing.
void TextView::deleteRange(Range range, std::string_view actionName) {
    if (!editable_ || range.empty() || !shouldChangeTextInRange(range, u""))
        return;
    breakTypingCoalescing();
    replaceSelection(range, u"", actionName, false);
    breakTypingCoalescing();
    didChangeText();
    scrollRangeToVisible(selectedRange());
}

void TextView::deleteBackward(ActionSender*) {
    const Range selection = selectedRange();
    if (!selection.empty()) {
        deleteRange(selection, "Delete");
        return;
    }
    // A whole grapheme cluster goes at once: before a caret at 6, an emoji of two UTF-16 units
    // gives start 4 and the range {4, 2}, so no half of a surrogate pair is left.
    const std::int64_t start = clusterBoundaryNear(textStorage(), selection.location, false);
    deleteRange(Range{start, selection.location - start}, "Delete");
}

void TextView::deleteForward(ActionSender*) {
    const Range selection = selectedRange();
    if (!selection.empty()) {
        deleteRange(selection, "Delete");
        return;
    }
    const std::int64_t end = clusterBoundaryNear(textStorage(), selection.location, true);
    deleteRange(Range{selection.location, end - selection.location}, "Delete");
}

void TextView::deleteWordBackward(ActionSender*) {
    const Range selection = selectedRange();
    if (!selection.empty()) {
        deleteRange(selection, "Delete");
        return;
    }
    // Deletes from the word's start only up to the caret. In "one two" with the caret at 7, the
    // start is 4 and {4, 3} goes.
    const std::int64_t start = boundaries::previousWordStart(string(), selection.location);
    deleteRange(Range{start, selection.location - start}, "Delete");
}

void TextView::deleteWordForward(ActionSender*) {
    const Range selection = selectedRange();
    if (!selection.empty()) {
        deleteRange(selection, "Delete");
        return;
    }
    // Runs to the end of a word, so the space between goes too: in "one two" with the caret at 3,
    // {3, 4} is deleted.
    const std::int64_t end = boundaries::nextWordEnd(string(), selection.location);
    deleteRange(Range{selection.location, end - selection.location}, "Delete");
}

// --- Clipboard ---

void TextView::copy(ActionSender*) {
    const Range selection = selectedRange();
    // With nothing selected the pasteboard keeps what it had.
    if (selection.empty())
        return;
    // The substring is a view into the storage's text, so it is copied into a string that no later
    // edit can change.
    Pasteboard::general().setString(std::u16string(
        string().substr(std::size_t(selection.location), std::size_t(selection.length))));
}

void TextView::cut(ActionSender* sender) {
    const Range selection = selectedRange();
    if (selection.empty() || !editable_)
        return;
    // The copy comes first, while the text is still there, and it stays on the pasteboard even if
    // the delegate refuses the deletion.
    copy(sender);
    deleteRange(selection, "Cut");
}

void TextView::paste(ActionSender*) {
    if (!editable_)
        return;
    // The text is delivered through a callback, by which time the view may be gone, hence the weak
    // reference. The selection and editability are read on delivery, so the paste goes where the
    // selection is then.
    std::weak_ptr<Responder> weak = weak_from_this();
    Pasteboard::general().readString([weak](std::optional<std::u16string> text) {
        auto self = std::static_pointer_cast<TextView>(weak.lock());
        if (!self || !text || text->empty())
            return;
        // The text goes in as it is, line ends and all, unless the view gives them its form.
        self->insertCommandText(*text, "Paste");
    });
}

// --- Input methods ---

Range TextView::markedRange() const {
    if (!hasMarkedText())
        return Range{Range::notFound, 0};
    // These are not offsets into stored characters: a composition of 3 units at 12 gives {12, 3},
    // while the storage's characters 12 to 14 are whatever follows the caret.
    return Range{selectedRange().location, static_cast<std::int64_t>(markedText_.size())};
}

void TextView::setMarkedText(std::u16string_view text, Range selectedRange) {
    if (!editable_)
        return;
    // Called before and after the change, so that both the old lines and the new ones are redrawn.
    invalidateMarkedText();
    markedText_ = std::u16string(text);
    const auto length = static_cast<std::int64_t>(markedText_.size());
    // Clamped like a storage range, but against the composition: with 3 units, {2, 5} becomes {2,
    // 1}.
    markedSelection_.location = std::clamp<std::int64_t>(selectedRange.location, 0, length);
    markedSelection_.length =
        std::clamp<std::int64_t>(selectedRange.length, 0, length - markedSelection_.location);
    invalidateMarkedText();
}

void TextView::unmarkText() {
    if (!hasMarkedText())
        return;
    const std::u16string text = std::move(markedText_);
    // A moved-from string has no specified content, so it is emptied explicitly. insertText then
    // finds no marked text and skips its own clearing, which is why the layout is updated here.
    markedText_.clear();
    invalidateMarkedText();
    insertText(text);
}

void TextView::discardMarkedText() {
    if (!hasMarkedText())
        return;
    invalidateMarkedText();
    markedText_.clear();
    invalidateMarkedText();
}

// Hands markedText_ to the layout manager and redraws. Every change of markedText_ has to be
// followed by this call, or the layout goes on showing the previous composition.
void TextView::invalidateMarkedText() {
    LayoutManager* manager = layoutManager();
    if (!manager)
        return;
    // The layout manager shows the composition in its line; the line may wrap differently
    // with it, moving the lines after it: redraw from the old and the new place down to the
    // bottom of what is visible.
    const bool hadMarkedText = !manager->markedText().empty();
    // The manager still holds the previous composition, so its place has to be measured before
    // setMarkedText moves the lines. Without one, top starts at the view's bottom, and the min
    // below takes the new place.
    double top = hadMarkedText ? caretRect(manager->markedTextIndex()).minY() : bounds().maxY();
    manager->setMarkedText(markedText_, selectedRange().location);
    // The composition can wrap onto another line and make the text taller, although the storage
    // has not changed.
    sizeToFit();
    if (hasMarkedText())
        top = std::min(top, caretRect(selectedRange().location).minY());
    const Rect visible = visibleRect().isEmpty() ? bounds() : visibleRect();
    // Starts 2 points higher, but not above the visible area. With top at 120 and 100 to 400
    // visible, the redraw covers 118 to 400; a composition below the visible area redraws nothing.
    top = std::max(top - 2, visible.minY());
    if (visible.maxY() > top)
        setNeedsDisplayInRect(Rect(bounds().minX(), top, bounds().width(), visible.maxY() - top));
}

} // namespace platform
