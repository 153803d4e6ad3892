/*
 * Drives a text view through synthetic keystrokes, chords, clicks and direct calls, then checks
 * the resulting text, selection and undo state. The tests share one fixture, whose helpers send
 * undo and redo as key chords, so those steps pass through key handling and not straight to the
 * undo manager. Ranges and carets count UTF-16 units, while the text helper compares UTF-8. Most
 * tests set the string first and the selection second, because the selection indexes into the new
 * text, and only then send input.
 */
#include "platform/foundation/UndoManager.hpp"

#include "TextViewTestSupport.hpp"

#include <vector>

using namespace viewtest;

namespace {

// Counts the storage's character edits and keeps what they inserted.
class EditRecorder : public TextStorageDelegate {
public:
    // Edits that touch attributes alone are skipped by the mask test. The range is read against
    // the string as it stands after the edit, so the slice is the inserted text; a pure deletion
    // has length 0 and is recorded as an empty string.
    void textStorageDidProcessEditing(TextStorage& storage, TextStorageEditActions mask,
                                      Range editedRange, std::int64_t) override {
        if (contains(mask, TextStorageEditActions::editedCharacters))
            edits.push_back(utf8(
                std::u16string_view(storage.string())
                    .substr(std::size_t(editedRange.location), std::size_t(editedRange.length))));
    }
    std::vector<std::string> edits;
};

} // namespace

// Adds undo access and key chords to the shared fixture. The view must have an undo manager, since
// its pointer is dereferenced unchecked.
class TextViewEditingTest : public TextViewTest {
protected:
    UndoManager& undo() { return *view->undoManager(); }
    void undoKey() { chord(u'z', ModifierFlags::control); }
    void redoKey() { chord(u'z', ModifierFlags::control | ModifierFlags::shift); }
};

TEST_F(TextViewEditingTest, BackspaceAndDeleteRemoveWholeClusters) {
    struct Case {
        const char* name;
        std::u16string text;
        std::int64_t caret;
        Key key;
        ModifierFlags modifiers;
        std::u16string expected;
    };
    const auto ctrl = ModifierFlags::control, none = ModifierFlags::none;
    // Carets are UTF-16 offsets: in the first case "a" takes one unit and the thumb and its skin
    // tone two each, so 5 lies just before "b", and one backspace must remove four units. Word
    // deletion backward takes the spaces next to the caret along with the word before them, so
    // "one two  " becomes "one ". Forward from 3 it takes " two" and leaves the following space.
    const std::vector<Case> cases = {
        {"emoji with modifier", u"a\U0001F44D\U0001F3FDb", 5, Key::backspace, none, u"ab"},
        {"combining mark", u"xe\u0301y", 3, Key::backspace, none, u"xy"},
        {"surrogate pair forward", u"\U0001D11Ez", 0, Key::deleteForward, none, u"z"},
        {"CR LF backward", u"a\r\nb", 3, Key::backspace, none, u"ab"},
        {"CR LF forward", u"a\r\nb", 1, Key::deleteForward, none, u"ab"},
        {"word backward", u"one two  three", 14, Key::backspace, ctrl, u"one two  "},
        {"word backward over spaces", u"one two  ", 9, Key::backspace, ctrl, u"one "},
        {"word forward", u"one two three", 3, Key::deleteForward, ctrl, u"one three"},
        {"at the start", u"abc", 0, Key::backspace, none, u"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setString(c.text);
        view->setSelectedRange(Range{c.caret, 0});
        key(c.key, c.modifiers);
        EXPECT_EQ(text(), utf8(c.expected));
    }
}

TEST_F(TextViewEditingTest, UndoAndRedoRestoreTextAndSelectionExactly) {
    view->setString(u"alpha beta gamma");
    // Three edits of different kinds follow: replacing a selection, deleting a selection and
    // inserting at a caret. Each must undo as its own step.
    view->setSelectedRange(Range{6, 4}); // "beta"
    type(u"X");
    EXPECT_EQ(text(), "alpha X gamma");
    view->setSelectedRange(Range{0, 5});
    key(Key::backspace);
    EXPECT_EQ(text(), " X gamma");
    view->setSelectedRange(Range{8, 0});
    key(Key::enter);
    EXPECT_EQ(text(), " X gamma\n");
    EXPECT_EQ(view->selectedRange(), (Range{9, 0}));

    // Undo brings back the selection held just before the edit, not merely a caret: {0, 5} after
    // the deletion and {6, 4} after the replacement.
    undoKey();
    EXPECT_EQ(text(), " X gamma");
    EXPECT_EQ(view->selectedRange(), (Range{8, 0}));
    undoKey();
    EXPECT_EQ(text(), "alpha X gamma");
    EXPECT_EQ(view->selectedRange(), (Range{0, 5}));
    undoKey();
    EXPECT_EQ(text(), "alpha beta gamma");
    EXPECT_EQ(view->selectedRange(), (Range{6, 4}));
    // Three undos exhaust the history, so setString must not have left a step of its own.
    EXPECT_FALSE(undo().canUndo());

    // Redo places the caret where the edit had left it, not the selection undo restored: after "X"
    // at 6 it is 7, after the deletion 0, after the line break 9.
    redoKey();
    EXPECT_EQ(text(), "alpha X gamma");
    EXPECT_EQ(view->selectedRange(), (Range{7, 0}));
    redoKey();
    EXPECT_EQ(text(), " X gamma");
    EXPECT_EQ(view->selectedRange(), (Range{0, 0}));
    redoKey();
    EXPECT_EQ(text(), " X gamma\n");
    EXPECT_EQ(view->selectedRange(), (Range{9, 0}));
}

TEST_F(TextViewEditingTest, TypingIsOneStepPerWordOrPause) {
    view->setString(u"");
    type(u"hello world");
    EXPECT_EQ(undo().undoActionName(), "Typing");
    // The space belongs to the step of the word before it, so the first undo removes "world" and
    // leaves "hello " with its trailing space.
    undoKey();
    EXPECT_EQ(text(), "hello ");
    undoKey();
    EXPECT_EQ(text(), "");
    redoKey();
    redoKey();
    EXPECT_EQ(text(), "hello world");

    // A pause starts a new step even inside a word.
    view->setSelectedRange(Range{11, 0});
    type(u"wi");
    // The test clock is moved just beyond the pause limit, so no real waiting is needed and "de"
    // opens a new step.
    clock->advance(TextView::typingPause + 0.1);
    type(u"de");
    undoKey();
    EXPECT_EQ(text(), "hello worldwi");
    // Moving the caret ends the step too.
    view->setSelectedRange(Range{0, 0});
    type(u"ab");
    // After "ab" the caret is at 2, so going to 1 is a real move. Were the step still open, the
    // undo below would remove "ab" together with "cd".
    view->setSelectedRange(Range{1, 0});
    type(u"cd");
    EXPECT_EQ(text(), "acdbhello worldwi");
    undoKey();
    EXPECT_EQ(text(), "abhello worldwi");
}

TEST_F(TextViewEditingTest, CutCopyAndPasteAsPlainTextWithLineEndsKept) {
    view->setString(u"one\r\ntwo");
    // Five units cover "one" and both characters of the line end. Pasted at 8, they leave the
    // caret at 8 + 5 = 13.
    view->setSelectedRange(Range{0, 5});
    chord(u'c', ModifierFlags::control);
    view->setSelectedRange(Range{8, 0});
    chord(u'v', ModifierFlags::control);
    EXPECT_EQ(text(), "one\r\ntwoone\r\n");
    EXPECT_EQ(view->selectedRange(), (Range{13, 0}));
    EXPECT_EQ(undo().undoActionName(), "Paste");
    view->setSelectedRange(Range{5, 3});
    chord(u'x', ModifierFlags::control);
    EXPECT_EQ(text(), "one\r\none\r\n");
    // Replaces the "two" that the cut put on the pasteboard with text mixing three kinds of line
    // end. The paste must keep each as it is and lands at 5, where the cut left the caret.
    Pasteboard::general().setString(u"a\r\nb\rc\n");
    chord(u'v', ModifierFlags::control);
    EXPECT_EQ(text(), "one\r\na\r\nb\rc\none\r\n");
    undoKey();
    EXPECT_EQ(text(), "one\r\none\r\n");
    undoKey();
    EXPECT_EQ(text(), "one\r\ntwoone\r\n");
    EXPECT_EQ(view->selectedRange(), (Range{5, 3}));
}

TEST_F(TextViewEditingTest, CommandsGoThroughTheResponderChainAndSubclasses) {
    // A subclass takes over Return and Tab as the editor does.
    class Editor : public TextView {
    public:
        using TextView::TextView;
        // Does not call the base method, so Return yields the pilcrow and no line break.
        void insertNewline(ActionSender*) override { insertText(u"\u00B6"); }
        void insertTab(ActionSender* sender) override {
            ++tabs;
            // The base method inserts the tab; the counter shows that the key came through this
            // override.
            TextView::insertTab(sender);
        }
        int tabs = 0;
    };
    auto editor = std::make_shared<Editor>(Rect(0, 0, 300, 100));
    scrollView->setDocumentView(editor);
    // Key events sent to the window go to the first responder, so the new editor must take that
    // role before they are sent.
    window->makeFirstResponder(editor);
    window->sendEvent(Event::key(EventType::keyDown, u"\r", Key::enter));
    window->sendEvent(Event::key(EventType::keyDown, u"\t", Key::tab));
    // Shift+Tab must not arrive as insertTab: the count stays 1 and no second tab appears in the
    // text.
    window->sendEvent(Event::key(EventType::keyDown, u"", Key::tab, ModifierFlags::shift));
    EXPECT_EQ(utf8(editor->string()), "\u00B6\t");
    EXPECT_EQ(editor->tabs, 1);
    EXPECT_TRUE(editor->doCommand("insertNewline:"));
    EXPECT_FALSE(editor->doCommand("noSuchCommand:"));
}

TEST_F(TextViewEditingTest, DelegateMayRefuseAndNotEditableChangesNothing) {
    struct Refuser : TextViewDelegate {
        // Refuses a replacement that is exactly "!". Typing "!?" gives "ok?" because the two
        // characters are asked about separately; as one string they would pass.
        bool shouldChangeTextInRange(TextView&, Range, std::u16string_view replacement) override {
            return replacement != u"!";
        }
        void textDidChange(TextView&) override { ++changes; }
        int changes = 0;
    };
    auto delegate = std::make_shared<Refuser>();
    view->setDelegate(delegate);
    view->setString(u"ok");
    view->setSelectedRange(Range{2, 0});
    type(u"!?");
    EXPECT_EQ(text(), "ok?");
    // One change is counted, for "?". Neither setString, called with the delegate already in
    // place, nor the refused "!" reports one.
    EXPECT_EQ(delegate->changes, 1);
    view->setEditable(false);
    type(u"x");
    key(Key::backspace);
    chord(u'v', ModifierFlags::control);
    EXPECT_EQ(text(), "ok?");
}

TEST_F(TextViewEditingTest, MarkedTextReachesTheStorageOnlyWhenCommitted) {
    auto recorder = std::make_shared<EditRecorder>();
    view->textStorage()->setDelegate(recorder);
    view->setString(u"ab");
    // Drops what setString recorded, so the later checks see edits from the composition alone.
    recorder->edits.clear();
    view->setSelectedRange(Range{1, 0});
    // Composing: nothing reaches the storage.
    view->setMarkedText(u"k", Range{1, 0});
    view->setMarkedText(u"ka", Range{2, 0});
    EXPECT_TRUE(view->hasMarkedText());
    // The second marked text replaces the first: two units from the caret at 1, although the
    // stored text is still "ab".
    EXPECT_EQ(view->markedRange(), (Range{1, 2}));
    EXPECT_EQ(text(), "ab");
    EXPECT_TRUE(recorder->edits.empty());
    // Committing: one character edit with the committed text.
    view->insertText(u"\u304B");
    EXPECT_FALSE(view->hasMarkedText());
    EXPECT_EQ(text(), "a\u304Bb");
    EXPECT_EQ(recorder->edits, (std::vector<std::string>{"\u304B"}));
    EXPECT_EQ(view->selectedRange(), (Range{2, 0}));
    // Cancelling: nothing at all.
    view->setMarkedText(u"x", Range{1, 0});
    key(Key::escape);
    EXPECT_FALSE(view->hasMarkedText());
    EXPECT_EQ(text(), "a\u304Bb");
    EXPECT_EQ(recorder->edits.size(), 1u);
    // A click commits what was being composed.
    view->setMarkedText(u"\u00E9", Range{1, 0});
    // The accent goes in at 2, where the composition began, and not where the click lands.
    click(Point(5, 5));
    EXPECT_EQ(text(), "a\u304B\u00E9b");
    // Committed composition is typing: both commits are one step.
    undoKey();
    EXPECT_EQ(text(), "ab");
}

TEST_F(TextViewEditingTest, ExternalEditsKeepTheSelectionInPlace) {
    view->setString(u"hello world");
    view->setSelectedRange(Range{6, 5});
    // Five characters before the selection become two, so its start moves from 6 to 3 and its
    // length stays 5.
    view->textStorage()->replaceCharacters(Range{0, 5}, u"hi");
    EXPECT_EQ(view->selectedRange(), (Range{3, 5}));
    // Now the text is "hi world" and the removed "or" lies inside the selected "world", so the
    // start stays and the length drops from 5 to 3.
    view->textStorage()->replaceCharacters(Range{4, 2}, u"");
    EXPECT_EQ(view->selectedRange(), (Range{3, 3}));
}

TEST_F(TextViewEditingTest, TypingAttributesGoWithTypedText) {
    view->setString(u"");
    AttributeDictionary attributes;
    attributes.set("custom", std::int64_t(7));
    view->setTypingAttributes(attributes);
    type(u"ab");
    // Index 1 is the second typed character, which shows that the attributes outlast the first
    // keystroke.
    const AttributeValue value = view->textStorage()->attribute("custom", 1);
    ASSERT_TRUE(value.integer());
    EXPECT_EQ(*value.integer(), 7);
}

// Once set, typing attributes follow the caret: the character before it decides (the first one
// at the very start), an attachment is never taken along, and typing keeps what it types with.
TEST_F(TextViewEditingTest, TypingAttributesFollowTheCaret) {
    view->setString(u"ab\uFFFCc");
    TextStorage& storage = *view->textStorage();
    const auto tagged = [](std::int64_t tag) {
        AttributeDictionary attributes;
        attributes.set("custom", tag);
        return attributes;
    };
    storage.setAttributes(tagged(1), Range{0, 1});
    storage.setAttributes(tagged(2), Range{1, 1});
    AttributeDictionary picture = tagged(3);
    picture.set(AttributeName::attachment, std::int64_t(1));
    storage.setAttributes(picture, Range{2, 1});
    // No character carries tag 9, so a match below can only come from following the caret.
    view->setTypingAttributes(tagged(9));
    const auto typingTag = [&] { return *view->typingAttributes().find("custom")->integer(); };

    // Pairs of caret and expected tag. The attachment case comes last because the check after the
    // loop needs the caret still at 3.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{2, 2}, {0, 1}, {1, 1}, {3, 3}};
    for (const auto& [caret, tag] : cases) {
        view->setSelectedRange(Range{caret, 0});
        EXPECT_EQ(typingTag(), tag) << caret;
    }
    // After the attachment: its other attributes only.
    EXPECT_EQ(view->typingAttributes().find(AttributeName::attachment), nullptr);
    view->setSelectedRange(Range{1, 0});
    // Set after the caret move, which would otherwise replace tag 5 with that of the character
    // before it.
    view->setTypingAttributes(tagged(5));
    type(u"xy");
    // Typing at 1 puts "x" at 1 and "y" at 2, so this reads the second typed character.
    EXPECT_EQ(*storage.attribute("custom", 2).integer(), 5);
    EXPECT_EQ(typingTag(), 5);
}
