// The editor text view on a document's storage: synchronous and background styling on the manual
// clock, the Markdown commands with their undo steps, typing attributes, reveal, and its look.

#include "core/editor/EditorTextView.hpp"

#include "core/editor/EditorStyler.hpp"
#include "core/layout/QuillmereLayoutManager.hpp"
#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/app/MenuItem.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/Pasteboard.hpp"
#include "platform/views/Window.hpp"

#include "EditorTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using platform::AttributedString;
using platform::Clock;
using platform::Event;
using platform::EventType;
using platform::Key;
using platform::ManualClock;
using platform::ModifierFlags;
using platform::Range;
using platform::RunLoop;
using platform::TextStorage;
using quillmere::EditorTextView;
using quillmere::Theme;
namespace AttributeName = platform::AttributeName;

namespace {

std::string utf8(std::u16string_view text) { return platform::utf8FromUTF16(text); }

// A text of exactly `length` UTF-16 units: a heading, then paragraphs, the last one padded.
std::u16string longText(std::size_t length) {
    std::u16string text = u"# Title\n\n";
    const std::u16string paragraph = u"x some words in a paragraph of *body* text\n\n";
    while (text.size() + paragraph.size() + 10 < length)
        text += paragraph;
    text.append(length - text.size(), u'a');
    return text;
}

// Selections written inline: a caret as ‸, a selection between « and ».
struct Marked {
    std::u16string text;
    Range selection;
};

Marked unmark(std::u16string_view marked) {
    Marked result;
    for (char16_t unit : marked) {
        const auto here = static_cast<std::int64_t>(result.text.size());
        if (unit == u'\u2038')
            result.selection = {here, 0};
        else if (unit == u'\u00ab')
            result.selection.location = here;
        else if (unit == u'\u00bb')
            result.selection.length = here - result.selection.location;
        else
            result.text += unit;
    }
    return result;
}

std::u16string marked16(const std::string& text) { return platform::utf16FromUTF8(text); }

std::string mark(std::u16string text, Range selection) {
    if (selection.length == 0) {
        text.insert(std::size_t(selection.location), 1, u'\u2038');
    } else {
        text.insert(std::size_t(selection.max()), 1, u'\u00bb');
        text.insert(std::size_t(selection.location), 1, u'\u00ab');
    }
    return utf8(text);
}

class EditorTextViewTest : public quillmere::editortest::EditorStackTest {
protected:
    // The product's stack on a storage holding `text`, in a window, with the keyboard.
    void open(std::u16string text) {
        scrollView = openStack(std::move(text)).scrollView;
        window->makeFirstResponder(view);
        endEvent();
    }
    void openMarked(std::u16string_view marked) {
        const Marked m = unmark(marked);
        open(m.text);
        view->setSelectedRange(m.selection);
    }

    // Ends the turn of the run loop an event ran in (closes its undo group).
    void endEvent() { RunLoop::main().runPending(); }
    void key(Key k, ModifierFlags modifiers = ModifierFlags::none) {
        window->sendEvent(Event::key(EventType::keyDown, u"", k, modifiers));
        endEvent();
    }
    void type(std::u16string_view text) {
        for (char16_t unit : text) {
            const std::u16string chars(1, unit);
            window->sendEvent(Event::key(EventType::keyDown, chars, Key::character)
                                  .withCharactersIgnoringModifiers(chars));
            endEvent();
        }
    }
    // Runs the waiting analysis: the delay on the clock, then the worker.
    void runAnalysis() {
        clock->advance(EditorTextView::analysisDelay);
        ASSERT_TRUE(RunLoop::main().runUntil([this] { return !view->isAnalysisPending(); }, 30));
    }

    std::string marked() const {
        return mark(std::u16string(view->string()), view->selectedRange());
    }
    std::string text() const { return utf8(view->string()); }
    double fontSizeAt(std::int64_t index) const {
        const auto value = storage->attribute(AttributeName::font, index);
        const auto* font = value.get<platform::Font>();
        return font ? font->pointSize() : 0;
    }
    // Whether every character carries what a fresh styling of the whole text gives it.
    bool styledThroughout() const {
        quillmere::EditorStyler fresh(Theme::standard());
        return static_cast<const AttributedString&>(*storage) == fresh.styled(storage->string());
    }
    std::string undoName() const { return view->undoManager()->undoActionName(); }
    void undo() {
        view->doCommand("undo:");
        endEvent();
    }

    std::shared_ptr<quillmere::ColumnScrollView> scrollView;
};

const double bodySize = Theme::standard().bodySize;
const double titleSize = Theme::standard().headingSize(1);

} // namespace

TEST_F(EditorTextViewTest, MakeBuildsTheConfiguredEditorOnTheCallersStorage) {
    open(u"# Title\n\nBody with **bold**.\n");
    EXPECT_EQ(view->textStorage(), storage.get());
    EXPECT_EQ(storage->delegate().get(), static_cast<platform::TextStorageDelegate*>(view.get()));
    ASSERT_EQ(storage->layoutManagers().size(), 1u);
    EXPECT_NE(dynamic_cast<quillmere::QuillmereLayoutManager*>(storage->layoutManagers()[0].get()),
              nullptr);
    EXPECT_EQ(scrollView->documentView(), view);
    EXPECT_EQ(scrollView->maxContentWidth(), Theme::standard().contentWidth);
    EXPECT_EQ(scrollView->backgroundColor(), Theme::standard().background);
    EXPECT_EQ(view->accessibilityLabel(), "Markdown editor");
    // What its settings do is in EditorTextViewSettingsTests.
    EXPECT_EQ(view->synchronousStylingLimit(), 12000);
    EXPECT_TRUE(styledThroughout());
    EXPECT_EQ(fontSizeAt(2), titleSize);
}

// Up to the limit the text is styled while the view is made; one unit more and it shows the
// base attributes until the analysis, 20 ms later on the clock, has run on a worker.
TEST_F(EditorTextViewTest, TheLimitIsInclusive) {
    struct Case {
        std::size_t length;
        bool synchronous;
    };
    for (const Case c : {Case{12000, true}, Case{12001, false}}) {
        SCOPED_TRACE(c.length);
        open(longText(c.length));
        ASSERT_EQ(storage->length(), std::int64_t(c.length));
        if (c.synchronous) {
            EXPECT_FALSE(view->isAnalysisPending());
            EXPECT_EQ(view->analysesStarted(), 0u);
            EXPECT_TRUE(styledThroughout());
            continue;
        }
        EXPECT_EQ(fontSizeAt(2), bodySize);
        EXPECT_EQ(storage->attributes(0), view->styler().baseAttributes());
        clock->advance(EditorTextView::analysisDelay - 0.001);
        EXPECT_EQ(view->analysesStarted(), 0u);
        runAnalysis();
        EXPECT_EQ(view->analysesStarted(), 1u);
        EXPECT_EQ(fontSizeAt(2), titleSize);
        EXPECT_TRUE(styledThroughout());
        EXPECT_FALSE(view->hasPendingEdit());
    }
}

TEST_F(EditorTextViewTest, AnEditOfAShortTextIsStyledInsideTheEdit) {
    openMarked(u"Title‸\n\nbody\n");
    view->setSelectedRange(Range{0, 0});
    type(u"# ");
    EXPECT_EQ(text(), "# Title\n\nbody\n");
    EXPECT_EQ(fontSizeAt(3), titleSize);
    EXPECT_TRUE(styledThroughout());
    EXPECT_FALSE(view->hasPendingEdit());
}

TEST_F(EditorTextViewTest, TwoQuickEditsOfALongTextGiveOneAnalysis) {
    open(longText(15000));
    runAnalysis();
    ASSERT_EQ(view->analysesStarted(), 1u);
    const std::int64_t line = std::int64_t(storage->string().find(u"x some"));

    // Until the analysis, the old attributes stay around the edit.
    storage->replaceCharacters(Range{line, 1}, u"#");
    EXPECT_EQ(fontSizeAt(line + 2), bodySize);
    clock->advance(0.015);
    storage->replaceCharacters(Range{line + 1, 0}, u"#");
    clock->advance(0.015); // the first edit's delay is over: its task was cancelled
    RunLoop::main().runPending();
    EXPECT_EQ(view->analysesStarted(), 1u);
    EXPECT_EQ(fontSizeAt(line + 3), bodySize);
    runAnalysis();
    EXPECT_EQ(view->analysesStarted(), 2u);
    EXPECT_EQ(fontSizeAt(line + 3), Theme::standard().headingSize(2));
    EXPECT_TRUE(styledThroughout());
}

// A hidden editor lets go of its copy of the text; an edit, or the analysis after one, copies
// it again before reading it.
TEST_F(EditorTextViewTest, AReleasedTextCopyComesBackBeforeItIsRead) {
    open(longText(15000));
    runAnalysis();
    const std::int64_t line = std::int64_t(storage->string().find(u"x some"));
    view->releaseTextCopy();
    EXPECT_TRUE(view->textBlocks().empty());
    view->ensureTextCopy();
    EXPECT_EQ(quillmere::ChunkedTextCopy::join(view->textBlocks()), storage->string());

    view->releaseTextCopy();
    storage->replaceCharacters(Range{line, 1}, u"##");
    EXPECT_EQ(quillmere::ChunkedTextCopy::join(view->textBlocks()), storage->string());
    runAnalysis();
    EXPECT_EQ(fontSizeAt(line + 3), Theme::standard().headingSize(2));
    EXPECT_TRUE(styledThroughout());
}

// A copy of the text made elsewhere (by the worker that read the file) is taken as the editor's
// copy; one that does not fit the text is not, and the text is copied here.
TEST_F(EditorTextViewTest, RestylingTakesACopyOfTheTextMadeElsewhereOnlyWhenItFits) {
    open(longText(15000));
    const std::u16string text = storage->string();
    quillmere::ChunkedTextCopy fitting;
    fitting.assign(std::u16string_view(text));
    const auto firstBlock = fitting.blocks().front();
    view->restyle(std::move(fitting));
    EXPECT_EQ(view->textBlocks().front(), firstBlock) << "the text was copied again";
    EXPECT_EQ(quillmere::ChunkedTextCopy::join(view->textBlocks()), text);

    quillmere::ChunkedTextCopy shorter;
    shorter.assign(std::u16string_view(text).substr(1));
    view->restyle(std::move(shorter));
    EXPECT_EQ(quillmere::ChunkedTextCopy::join(view->textBlocks()), text);
    runAnalysis();
    EXPECT_TRUE(styledThroughout());
}

// The second edit keeps the length, so a stale result would fit the storage: only the edit
// counter (and the cancellation) keeps it out. The next analysis styles both edits.
TEST_F(EditorTextViewTest, AnEditDuringAnAnalysisMakesItsResultStale) {
    open(longText(15000));
    runAnalysis();
    const std::u16string& current = storage->string();
    const std::int64_t first = std::int64_t(current.find(u"x some"));
    const std::int64_t second = std::int64_t(current.rfind(u"x some"));
    ASSERT_LT(first, second);

    storage->replaceCharacters(Range{first, 1}, u"#");
    clock->advance(EditorTextView::analysisDelay); // the worker has the text with one edit
    ASSERT_EQ(view->analysesStarted(), 2u);
    storage->replaceCharacters(Range{second, 1}, u"#");
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return view->analysesReturned() == 2; }, 30));
    EXPECT_EQ(fontSizeAt(first + 2), bodySize) << "the stale result was applied";
    ASSERT_TRUE(view->hasPendingEdit());
    EXPECT_EQ(view->pendingEditRange(), (Range{first, second + 1 - first}));

    runAnalysis();
    EXPECT_EQ(view->analysesReturned(), 3u);
    EXPECT_EQ(fontSizeAt(first + 2), titleSize);
    EXPECT_EQ(fontSizeAt(second + 2), titleSize);
    EXPECT_TRUE(styledThroughout());
    EXPECT_FALSE(view->hasPendingEdit());
}

// The parse behind the styling is shared while it is of the current text: an edit drops it,
// the next analysis (at once for a short text, on a worker for a long one) brings a new one,
// and a stale worker result never becomes the current parse.
TEST_F(EditorTextViewTest, TheAnalysisParseIsSharedOnlyWhileTheTextIsTheOneParsed) {
    for (const std::size_t length : {std::size_t(200), std::size_t(15000)}) {
        SCOPED_TRACE(length);
        open(longText(length));
        const bool onWorker = std::int64_t(length) > view->synchronousStylingLimit();
        if (onWorker) {
            EXPECT_FALSE(view->currentParse()) << "no analysis has come back yet";
            runAnalysis();
        }
        auto parsed = view->currentParse();
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->source(), storage->string());
        EXPECT_EQ(view->currentParse()->tree(), parsed->tree()) << "one parse, shared";

        storage->replaceCharacters(Range{0, 0}, u"x");
        if (onWorker) {
            EXPECT_FALSE(view->currentParse()) << "an edit leaves the old parse current";
            // A second edit while the worker parses the first makes that result stale.
            clock->advance(EditorTextView::analysisDelay);
            storage->replaceCharacters(Range{0, 0}, u"y");
            ASSERT_TRUE(
                RunLoop::main().runUntil([this] { return !view->isAnalysisWorking(); }, 30));
            EXPECT_FALSE(view->currentParse()) << "a stale result became the current parse";
            runAnalysis();
        }
        auto newer = view->currentParse();
        ASSERT_TRUE(newer);
        EXPECT_NE(newer->tree(), parsed->tree());
        EXPECT_EQ(newer->source(), storage->string());

        view->releaseParse();
        EXPECT_FALSE(view->currentParse());
        EXPECT_EQ(newer->source(), storage->string()) << "a taken copy outlives the release";

        // Released before the analysis of an edit came back: none is kept until the next edit.
        storage->replaceCharacters(Range{0, 0}, u"z");
        view->releaseParse();
        if (onWorker)
            runAnalysis();
        EXPECT_FALSE(view->currentParse()) << "a released text's parse was kept";
        storage->replaceCharacters(Range{0, 0}, u"z");
        if (onWorker)
            runAnalysis();
        EXPECT_TRUE(view->currentParse());
    }
}

// Edits made while a worker parses start no parse beside it: the newest request waits for the
// worker and starts once it is back, on the text as it is by then.
TEST_F(EditorTextViewTest, EditsDuringAnAnalysisWaitForItAsOne) {
    open(longText(15000));
    runAnalysis();
    const std::int64_t line = std::int64_t(storage->string().find(u"x some"));
    storage->replaceCharacters(Range{line, 1}, u"#");
    clock->advance(EditorTextView::analysisDelay); // a worker has the text with one edit
    ASSERT_EQ(view->analysesStarted(), 2u);
    // The run loop does not turn meanwhile, so the worker's result cannot come back in between.
    for (int i = 0; i < 4; ++i) {
        storage->replaceCharacters(Range{line + 1, 0}, u"#");
        clock->advance(EditorTextView::analysisDelay);
    }
    EXPECT_EQ(view->analysesStarted(), 2u) << "a parse started beside the one in progress";
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return view->analysesReturned() == 2; }, 30));
    EXPECT_TRUE(view->hasPendingEdit()) << "the stale result was applied";
    EXPECT_TRUE(view->isAnalysisPending()) << "the waiting request was lost";
    runAnalysis();
    EXPECT_EQ(view->analysesStarted(), 3u);
    EXPECT_EQ(fontSizeAt(line + 6), Theme::standard().headingSize(5));
    EXPECT_TRUE(styledThroughout());
    EXPECT_FALSE(view->hasPendingEdit());
}

TEST_F(EditorTextViewTest, MarkedTextDefersStylingUntilTheFirstEditWithout) {
    openMarked(u"Title\n\nbody‸\n");
    view->setMarkedText(u"e", Range{1, 0});
    // Another edit while the input method composes: recorded, not styled.
    storage->replaceCharacters(Range{0, 0}, u"# ");
    EXPECT_EQ(fontSizeAt(3), bodySize);
    EXPECT_TRUE(view->hasPendingEdit());
    view->restyle(); // does nothing while text is marked
    EXPECT_EQ(fontSizeAt(3), bodySize);

    view->unmarkText(); // commits "e": the first edit without marked text
    EXPECT_EQ(text(), "# Title\n\nbodye\n");
    EXPECT_EQ(fontSizeAt(3), titleSize);
    EXPECT_TRUE(styledThroughout());
    EXPECT_FALSE(view->hasPendingEdit());
}

TEST_F(EditorTextViewTest, ALongTextsAnalysisIsDroppedWhileTextIsMarked) {
    open(longText(15000));
    runAnalysis();
    storage->replaceCharacters(Range{0, 1}, u"x");
    view->setMarkedText(u"e", Range{1, 0});
    runAnalysis();
    EXPECT_EQ(fontSizeAt(2), titleSize) << "the old attributes stay";
    EXPECT_EQ(fontSizeAt(0), titleSize);
    EXPECT_TRUE(view->hasPendingEdit());
}

TEST_F(EditorTextViewTest, ReturnInAndOutOfCodeBlocks) {
    struct Case {
        std::u16string before;
        std::string after;
    };
    const Case cases[] = {
        {u"```\n    indented‸\n```\n", "```\n    indented\n    ‸\n```\n"},
        {u"```\n- item‸\n```\n", "```\n- item\n‸\n```\n"},
        {u"- item‸\n", "- item\n- ‸\n"},
        {u"1. one‸", "1. one\n2. ‸"},
        {u"- ‸", "‸"},
        {u"plain‸", "plain\n‸"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.before));
        openMarked(c.before);
        key(Key::enter);
        EXPECT_EQ(marked(), c.after);
        EXPECT_TRUE(styledThroughout());
        undo();
        EXPECT_EQ(text(), utf8(unmark(c.before).text));
    }
}

TEST_F(EditorTextViewTest, NewLineBreaksTakeTheFormOfTheTextsOwn) {
    enum class Action { returnKey, shiftReturn, paste, inputMethod };
    struct Case {
        std::u16string before;
        Action action;
        std::string after;
    };
    const Case cases[] = {
        {u"a\r\nb‸", Action::returnKey, "a\r\nb\r\n‸"},
        {u"- one\r\n- two‸\r\n", Action::returnKey, "- one\r\n- two\r\n- ‸\r\n"},
        {u"```\r\n    code‸\r\n```\r\n", Action::returnKey, "```\r\n    code\r\n    ‸\r\n```\r\n"},
        {u"# Title‸\r\nbody\r\n", Action::shiftReturn, "# Title\r\n‸\r\nbody\r\n"},
        {u"a\r\nb‸", Action::inputMethod, "a\r\nb\r\n‸"},
        {u"a\r\n‸b\r\n", Action::paste, "a\r\nx\r\ny\r\nz\r\n‸b\r\n"},
        {u"a\rb‸", Action::returnKey, "a\rb\r‸"},
        {u"- a\r- b‸", Action::returnKey, "- a\r- b\r- ‸"},
        {u"a\r‸b", Action::paste, "a\rx\ry\rz\r‸b"},
        // Only LF, or no line break at all: LF.
        {u"a\nb‸", Action::returnKey, "a\nb\n‸"},
        {u"a\n‸b\n", Action::paste, "a\nx\ny\nz\n‸b\n"},
        {u"ab‸", Action::returnKey, "ab\n‸"},
        {u"‸", Action::paste, "x\ny\nz\n‸"},
    };
    platform::Pasteboard::general().setString(u"x\ny\rz\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(mark(unmark(c.before).text, unmark(c.before).selection));
        openMarked(c.before);
        switch (c.action) {
        case Action::returnKey:
            key(Key::enter);
            break;
        case Action::shiftReturn:
            key(Key::enter, ModifierFlags::shift);
            break;
        case Action::paste:
            view->doCommand("paste:");
            break;
        case Action::inputMethod:
            view->insertText(u"\n");
            break;
        }
        endEvent();
        EXPECT_EQ(marked(), c.after);
        EXPECT_TRUE(styledThroughout());
        undo();
        EXPECT_EQ(marked(), mark(unmark(c.before).text, unmark(c.before).selection));
        view->doCommand("redo:");
        endEvent();
        EXPECT_EQ(text(), utf8(unmark(marked16(c.after)).text));
    }
}

TEST_F(EditorTextViewTest, TextTypedAfterACRLFReturnIsStyledOnItsOwnLine) {
    openMarked(u"Intro‸\r\n\r\nmore\r\n");
    key(Key::enter);
    type(u"# Big");
    EXPECT_EQ(marked(), "Intro\r\n# Big‸\r\n\r\nmore\r\n");
    EXPECT_TRUE(styledThroughout());
    EXPECT_DOUBLE_EQ(fontSizeAt(9), titleSize);
    EXPECT_DOUBLE_EQ(fontSizeAt(0), bodySize);
}

TEST_F(EditorTextViewTest, TabAndShiftTab) {
    struct Case {
        std::u16string before;
        ModifierFlags modifiers;
        std::string after;
        std::string undoName; // empty: no step
    };
    const Case cases[] = {
        {u"plain‸", ModifierFlags::none, "plain\t‸", "Typing"},
        {u"- item‸", ModifierFlags::none, "    - item‸", "Indent"},
        {u"«- one\n- two»", ModifierFlags::none, "    «- one\n    - two»", "Indent"},
        {u"    - item‸", ModifierFlags::shift, "- item‸", "Outdent"},
        {u"plain‸", ModifierFlags::shift, "plain‸", ""},
        {u"- item‸", ModifierFlags::shift, "- item‸", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.before));
        openMarked(c.before);
        key(Key::tab, c.modifiers);
        EXPECT_EQ(marked(), c.after);
        EXPECT_EQ(view->undoManager()->canUndo(), !c.undoName.empty());
        if (c.undoName.empty())
            continue;
        EXPECT_EQ(undoName(), c.undoName);
        undo();
        EXPECT_EQ(marked(), mark(unmark(c.before).text, unmark(c.before).selection));
    }
}

// Each command by name: its text and selection, its undo step's name, and undo back to the
// exact text and selection.
TEST_F(EditorTextViewTest, MarkdownCommands) {
    struct Case {
        const char* action;
        int tag; // for applyHeading: sent by a menu item with this tag; -1: sent by the view
        std::u16string before;
        std::string after;
        std::string undoName;
    };
    const Case cases[] = {
        {"toggleStrong:", -1, u"make «bold» now", "make **«bold»** now", "Bold"},
        {"toggleStrong:", -1, u"make **«bold»** now", "make «bold» now", "Bold"},
        {"toggleEmphasis:", -1, u"an «word»", "an *«word»*", "Italic"},
        {"toggleStrikethrough:", -1, u"«gone»", "~~«gone»~~", "Strikethrough"},
        {"toggleInlineCode:", -1, u"run ‸", "run `‸`", "Code"},
        {"insertMarkdownLink:", -1, u"see «docs»", "see [docs](«url»)", "Link"},
        {"insertMarkdownLink:", -1, u"‸", "[«text»](url)", "Link"},
        {"applyHeading:", 2, u"Title‸\nbody", "## Title‸\nbody", "Heading"},
        {"applyHeading:", 1, u"## Title‸", "# Title‸", "Heading"},
        {"applyHeading:", -1, u"### Title‸", "Title‸", "Heading"},
        {"applyHeading:", 0, u"# é‸", "é‸", "Heading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " on " + utf8(c.before));
        openMarked(c.before);
        const std::string before = marked();
        if (c.tag >= 0) {
            auto item = platform::MenuItem::make("Heading", c.action);
            item->setTag(c.tag);
            EXPECT_TRUE(view->tryToPerform(c.action, item.get()));
        } else {
            EXPECT_TRUE(view->doCommand(c.action));
        }
        endEvent();
        EXPECT_EQ(marked(), c.after);
        EXPECT_EQ(undoName(), c.undoName);
        EXPECT_TRUE(styledThroughout());
        undo();
        EXPECT_EQ(marked(), before);
        EXPECT_TRUE(styledThroughout());
        EXPECT_FALSE(view->undoManager()->canUndo());
    }
}

TEST_F(EditorTextViewTest, ANonEditableViewDisablesTheMarkdownItemsAndIgnoresTheCommands) {
    openMarked(u"- «item»");
    const char* actions[] = {"toggleStrong:",     "toggleEmphasis:",     "toggleStrikethrough:",
                             "toggleInlineCode:", "insertMarkdownLink:", "applyHeading:"};
    for (const char* action : actions) {
        auto item = platform::MenuItem::make("Item", action);
        EXPECT_TRUE(view->validateMenuItem(*item)) << action;
    }
    view->setEditable(false);
    for (const char* action : actions) {
        auto item = platform::MenuItem::make("Item", action);
        item->setTag(1);
        EXPECT_FALSE(view->validateMenuItem(*item)) << action;
        view->tryToPerform(action, item.get());
    }
    key(Key::tab);
    key(Key::enter);
    EXPECT_EQ(marked(), "- «item»");
    EXPECT_FALSE(view->undoManager()->canUndo());
    // Items of other actions are the platform's to validate.
    auto copy = platform::MenuItem::make("Copy", "copy:");
    EXPECT_TRUE(view->validateMenuItem(*copy));
}

TEST_F(EditorTextViewTest, TypingAttributesAtLineStarts) {
    open(u"# Title\n\nplain body\n");
    const auto typingFontSize = [this] {
        const auto* value = view->typingAttributes().find(AttributeName::font);
        return value && value->get<platform::Font>() ? value->get<platform::Font>()->pointSize()
                                                     : 0.0;
    };
    // The start of a heading line: the '#' there.
    view->setSelectedRange(Range{0, 0});
    EXPECT_EQ(view->typingAttributes(), storage->attributes(0));
    EXPECT_EQ(typingFontSize(), titleSize);
    // An empty line, and the end of the text: plain.
    view->setSelectedRange(Range{8, 0});
    EXPECT_EQ(view->typingAttributes(), view->styler().baseAttributes());
    view->setSelectedRange(Range{storage->length(), 0});
    EXPECT_EQ(view->typingAttributes(), view->styler().baseAttributes());
    // Inside a line the platform's rule holds: the character before the caret.
    view->setSelectedRange(Range{4, 0});
    EXPECT_EQ(view->typingAttributes(), storage->attributes(3));
    view->setSelectedRange(Range{12, 0});
    EXPECT_EQ(typingFontSize(), bodySize);
    view->setSelectedRange(Range{0, 0});
    // While a drag is still selecting only the platform's rule applies; at its end the line
    // start decides.
    view->setSelectedRanges({Range{8, 0}}, platform::SelectionAffinity::downstream, true);
    EXPECT_EQ(view->typingAttributes(), storage->attributes(7));
    view->setSelectedRanges({Range{8, 0}}, platform::SelectionAffinity::downstream, false);
    EXPECT_EQ(view->typingAttributes(), view->styler().baseAttributes());

    // What is typed shows with them before any styling (every edit analysed later here).
    view->setSynchronousStylingLimit(0);
    view->setSelectedRange(Range{0, 0});
    type(u"#");
    EXPECT_EQ(fontSizeAt(0), titleSize);
    view->setSelectedRange(Range{9, 0});
    type(u"z");
    EXPECT_EQ(fontSizeAt(9), bodySize);
    EXPECT_TRUE(view->hasPendingEdit());
    runAnalysis();
    EXPECT_TRUE(styledThroughout());
}

TEST_F(EditorTextViewTest, RevealSelectsTheStartAndFlashesThePartInsideTheText) {
    open(u"0123456789");
    struct Case {
        Range range;
        std::optional<Range> caret, indicator; // none: nothing happens
    };
    const Case cases[] = {
        {Range{2, 3}, Range{2, 0}, Range{2, 3}},
        {Range{5, 20}, Range{5, 0}, Range{5, 5}},
        {Range{10, 4}, Range{10, 0}, Range{10, 0}},
        {Range{11, 2}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.range));
        view->setSelectedRange(Range{1, 1});
        clock->advance(10); // any earlier indicator is gone
        view->reveal(c.range);
        EXPECT_EQ(view->selectedRange(), c.caret.value_or(Range{1, 1}));
        EXPECT_EQ(view->findIndicatorRange(), c.indicator);
    }
}

// Attributes spoilt behind the view's back stay spoilt through an edit elsewhere (only the
// edited segment is styled again); after restyle() every segment is written again.
TEST_F(EditorTextViewTest, RestyleWritesEverySegmentAgain) {
    open(u"# Title\n\nfirst *paragraph*\n\nsecond paragraph\n");
    storage->setAttributes(view->styler().baseAttributes(), Range{0, storage->length()});
    const std::int64_t end = storage->length() - 1;
    storage->replaceCharacters(Range{end, 0}, u"!");
    EXPECT_EQ(fontSizeAt(2), bodySize);
    EXPECT_FALSE(styledThroughout());
    view->restyle();
    EXPECT_EQ(fontSizeAt(2), titleSize);
    EXPECT_TRUE(styledThroughout());
}

TEST_F(EditorTextViewTest, APendingAnalysisDoesNothingOnceTheViewIsGone) {
    open(longText(15000));
    window.reset();
    scrollView.reset();
    std::weak_ptr<EditorTextView> weak = view;
    view.reset();
    ASSERT_TRUE(weak.expired());
    clock->advance(1);
    RunLoop::main().runPending();
    EXPECT_EQ(storage->attributes(2).find(AttributeName::font)->get<platform::Font>()->pointSize(),
              bodySize);
}

// The commands see only the text around the selection; they must come out exactly as on the
// whole text. Random lines with every kind of line end, random selections, every command.
TEST_F(EditorTextViewTest, CommandsActAsOnTheWholeText) {
    using quillmere::MarkdownEditing;
    const std::u16string lines[] = {u"- item",  u"1. one", u"> quote", u"## head", u"**b** x",
                                    u"    - i", u"```",    u"plain",   u"",        u"*",
                                    u"`c`",     u"# ",     u"- [ ] t", u"\u2028x"};
    const std::u16string ends[] = {u"\n", u"\r\n", u"\r", u"\u2029"};
    struct Command {
        const char* action;
        int level; // applyHeading's menu item tag
    };
    const Command commands[] = {{"insertNewline:", 0},    {"insertTab:", 0},
                                {"insertBacktab:", 0},    {"toggleStrong:", 0},
                                {"toggleEmphasis:", 0},   {"toggleStrikethrough:", 0},
                                {"toggleInlineCode:", 0}, {"insertMarkdownLink:", 0},
                                {"applyHeading:", 0},     {"applyHeading:", 2}};
    open(u"");
    std::mt19937 random(7);
    const auto pick = [&random](std::size_t n) {
        return std::size_t(std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
    };
    for (int round = 0; round < 300; ++round) {
        std::u16string source;
        for (std::size_t i = 0, n = 2 + pick(6); i < n; ++i)
            source += lines[pick(std::size(lines))] + ends[pick(std::size(ends))];
        const auto size = std::int64_t(source.size());
        const std::int64_t a = std::int64_t(pick(std::size_t(size) + 1));
        const std::int64_t b = pick(3) == 0 ? std::int64_t(pick(std::size_t(size) + 1)) : a;
        const Command& command = commands[pick(std::size(commands))];
        storage->replaceCharacters(Range{0, storage->length()}, source);
        view->setSelectedRange(Range{std::min(a, b), std::abs(a - b)});
        const Range selection = view->selectedRange(); // as the view keeps it (CR LF whole)
        const std::string action = command.action;

        std::optional<MarkdownEditing::Edit> edit;
        std::u16string fallback; // what the platform types when there is no edit
        if (action == "insertNewline:") {
            const bool code = view->isInCodeBlock(selection.location);
            // A new line break takes the form of the text's first one.
            const std::size_t first = source.find_first_of(u"\r\n");
            fallback = first == std::u16string::npos || source[first] == u'\n' ? u"\n"
                       : source.compare(first, 2, u"\r\n") == 0                ? u"\r\n"
                                                                               : u"\r";
            edit = MarkdownEditing::newline(
                source, selection,
                code ? MarkdownEditing::Block::code : MarkdownEditing::Block::text, fallback);
        } else if (action == "insertTab:") {
            edit = MarkdownEditing::indent(source, selection,
                                           MarkdownEditing::IndentDirection::indent);
            fallback = u"\t";
        } else if (action == "insertBacktab:") {
            edit = MarkdownEditing::indent(source, selection,
                                           MarkdownEditing::IndentDirection::outdent);
        } else if (action == "insertMarkdownLink:") {
            edit = MarkdownEditing::insertLink(source, selection);
        } else if (action == "applyHeading:") {
            edit = MarkdownEditing::setHeading(command.level, source, selection);
        } else {
            const std::u16string marker = action == "toggleStrong:"          ? u"**"
                                          : action == "toggleEmphasis:"      ? u"*"
                                          : action == "toggleStrikethrough:" ? u"~~"
                                                                             : u"`";
            edit = MarkdownEditing::toggleWrap(source, selection, marker);
        }
        std::u16string expected = source;
        Range expectedSelection = selection;
        if (edit) {
            expected.replace(std::size_t(edit->range.location), std::size_t(edit->range.length),
                             edit->replacement);
            expectedSelection = edit->selection;
        } else if (!fallback.empty()) {
            expected.replace(std::size_t(selection.location), std::size_t(selection.length),
                             fallback);
            expectedSelection = Range{selection.location + std::int64_t(fallback.size()), 0};
        }

        auto item = platform::MenuItem::make("Heading", command.action);
        item->setTag(command.level);
        view->tryToPerform(command.action, item.get());
        endEvent();
        ASSERT_EQ(text(), utf8(expected)) << action << " at " << mark(source, selection);
        ASSERT_EQ(view->selectedRange(), expectedSelection) << action << " on " << utf8(source);
    }
}
