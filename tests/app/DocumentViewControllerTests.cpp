#include "AppTestSupport.hpp"

#include "app/DocumentViewController.hpp"
#include "app/DocumentWindowController.hpp"
#include "core/document/SyntaxTreeArena.hpp"
#include "core/editor/EditorTextView.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/TextFinder.hpp"
#include "platform/views/Window.hpp"

#include <gtest/gtest.h>

using namespace platform;
using namespace apptest;
using quillmere::DocumentViewController;
using quillmere::DocumentWindowController;
using quillmere::EditorTextView;
using quillmere::MarkdownDocument;
using Mode = DocumentViewController::Mode;

namespace {

// What the outline menu shows of a heading: its level and title.
using Entry = std::pair<int, std::u16string>;

std::vector<Entry> outlineEntries(DocumentViewController& controller) {
    std::vector<Entry> entries;
    for (const quillmere::Heading& heading : controller.outlineHeadings())
        entries.emplace_back(heading.level, heading.title);
    return entries;
}

class DocumentViewControllerTest : public testing::Test {
protected:
    // A document opened from a file with its window, as the program opens one.
    std::shared_ptr<MarkdownDocument> open(std::string_view text, std::string name = "doc.md") {
        auto document = world.open(text, name);
        EXPECT_TRUE(document);
        return document;
    }
    static DocumentWindowController& windowController(const std::shared_ptr<MarkdownDocument>& d) {
        return static_cast<DocumentWindowController&>(*d->windowControllers().at(0));
    }
    static DocumentViewController& content(const std::shared_ptr<MarkdownDocument>& d) {
        return *windowController(d).content();
    }
    // Lets the clock pass and the background work come back.
    void pass(double seconds) {
        world.clock->advance(seconds);
        RunLoop::main().runPending();
    }
    // Waits for the word count that is on its way (counted on a worker thread).
    static void awaitSubtitle(Window& window, const std::string& expected) {
        RunLoop::main().runUntil([&] { return window.subtitle() == expected; }, 10);
        EXPECT_EQ(window.subtitle(), expected);
    }

    AppWorld world;
};

// A scroll view of the given visible height over a document view of the given
// height.
std::shared_ptr<ScrollView> scrollViewOver(double visibleHeight, double documentHeight) {
    auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, 200, visibleHeight));
    scrollView->setDocumentView(std::make_shared<View>(Rect(0, 0, 200, documentHeight)));
    return scrollView;
}

} // namespace

TEST_F(DocumentViewControllerTest, TheStoredModeOpensReadOnlyWhenItIsExactlyRead) {
    struct Case {
        std::optional<std::string> stored;
        Mode expected;
    };
    const Case cases[] = {
        {std::nullopt, Mode::edit}, {"read", Mode::read}, {"Read", Mode::edit},
        {"", Mode::edit},           {"edit", Mode::edit}, {"reading", Mode::edit},
    };
    auto document = std::make_shared<MarkdownDocument>();
    for (const Case& c : cases) {
        if (c.stored)
            world.defaults->setString("DocumentMode", *c.stored);
        else
            world.defaults->removeObjectForKey("DocumentMode");
        auto controller = std::make_shared<DocumentViewController>(*document);
        EXPECT_EQ(controller->mode(), c.expected) << c.stored.value_or("(none)");
    }
    EXPECT_EQ(DocumentViewController::modeFromRawValue("read"), Mode::read);
    EXPECT_EQ(DocumentViewController::modeFromRawValue("Edit"), std::nullopt);
}

TEST_F(DocumentViewControllerTest, SwitchingToTheModeShowingChangesNothing) {
    auto document = open("# Title\n");
    auto& controller = content(document);
    auto window = windowController(document).window();
    auto focused = window->firstResponder();
    controller.switchMode(Mode::edit);
    EXPECT_FALSE(world.defaults->hasKey("DocumentMode"));
    EXPECT_EQ(window->firstResponder(), focused);
    EXPECT_FALSE(controller.hasPreview());

    controller.switchMode(Mode::read);
    EXPECT_EQ(world.defaults->stringForKey("DocumentMode"), "read");
    EXPECT_EQ(window->firstResponder(), controller.preview().textView());
    EXPECT_TRUE(controller.editorScrollView()->isHidden());
    controller.switchMode(Mode::edit);
    EXPECT_EQ(world.defaults->stringForKey("DocumentMode"), "edit");
    EXPECT_EQ(window->firstResponder(), controller.editor());
    EXPECT_TRUE(controller.preview().isHidden());
    EXPECT_FALSE(controller.editorScrollView()->isHidden());
}

TEST_F(DocumentViewControllerTest, ScrollFractionRoundsHalvesAwayFromZeroAndIgnoresShortViews) {
    // Nothing to scroll: the fraction is 0 and restoring one leaves the view
    // where it is.
    for (double documentHeight : {50.0, 100.0}) {
        auto shortView = scrollViewOver(100, documentHeight);
        EXPECT_EQ(DocumentViewController::scrollFraction(*shortView), 0);
        DocumentViewController::setScrollFraction(0.7, *shortView);
        EXPECT_EQ(shortView->contentView()->bounds().minY(), 0);
    }

    // 301 points to scroll: half of it is 150.5, which rounds to 151.
    auto tall = scrollViewOver(100, 401);
    DocumentViewController::setScrollFraction(0.5, *tall);
    EXPECT_EQ(tall->contentView()->bounds().minY(), 151);
    EXPECT_DOUBLE_EQ(DocumentViewController::scrollFraction(*tall), 151.0 / 301.0);
    DocumentViewController::setScrollFraction(1, *tall);
    EXPECT_EQ(tall->contentView()->bounds().minY(), 301);
    EXPECT_EQ(DocumentViewController::scrollFraction(*tall), 1);
    // Back to the top from anywhere.
    DocumentViewController::setScrollFraction(0, *tall);
    EXPECT_EQ(tall->contentView()->bounds().minY(), 0);
}

// A document too long to lay out whole for a jump: the editor at its end switches to the
// reading view shown at its end at once, its last line on the screen, the text above it held at
// an estimated height; laid out in the background, the view stays at the end.
TEST_F(DocumentViewControllerTest, TheReadingViewOfALongDocumentShowsItsEndAtOnce) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "Paragraph " + std::to_string(i) + " of reading text, long enough to wrap.\n\n";
    auto document = open(text);
    auto& controller = content(document);
    controller.editor()->doCommand("moveToEndOfDocument:");
    const std::shared_ptr<ScrollView> editorScroll = controller.editorScrollView();
    ASSERT_EQ(DocumentViewController::scrollFraction(*editorScroll), 1);
    controller.switchMode(Mode::read);
    const auto reading = controller.preview().textView();
    platform::LayoutManager& manager = *reading->layoutManager();
    // Neither rendered nor laid out from the top: the text above comes in idle slices, or is
    // estimated.
    ASSERT_TRUE(controller.preview().isRenderingInSlices() || manager.estimatedTextBottom() >= 0)
        << "laid out from the top";
    const auto atEnd = [&] {
        const std::shared_ptr<ClipView> clip = reading->enclosingClipView();
        const Rect last = manager.lineFragmentRect(reading->textLength() - 1)
                              .offsetBy(0, reading->textContainerOrigin().y);
        EXPECT_TRUE(clip->bounds().contains(Point(last.minX() + 1, last.maxY() - 1)));
        EXPECT_EQ(clip->bounds().maxY(), reading->frame().maxY());
    };
    atEnd();
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        return !controller.preview().isRenderingInSlices() && manager.estimatedTextBottom() < 0;
    }));
    controller.preview().layoutSubtreeIfNeeded();
    EXPECT_FALSE(reading->isHeightEstimated());
    atEnd();
}

TEST_F(DocumentViewControllerTest, OpeningInReadModeRendersOnceAndCountsWithoutAnEdit) {
    world.defaults->setString("DocumentMode", "read");
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "Paragraph " + std::to_string(i) + " with some words.\n\n";
    auto document = open(text);
    auto& controller = content(document);
    EXPECT_EQ(controller.mode(), Mode::read);
    EXPECT_EQ(controller.renderCount(), 1);
    ASSERT_TRUE(controller.hasPreview());
    EXPECT_FALSE(controller.preview().isHidden());
    EXPECT_TRUE(controller.editorScrollView()->isHidden());
    EXPECT_EQ(controller.preview().scrollView()->contentView()->bounds().minY(), 0);

    pass(0);
    // In the locale the test runs in (the formats of locales have a test of their own).
    awaitSubtitle(*windowController(document).window(),
                  DocumentWindowController::subtitleForWordCount(1000));
    EXPECT_EQ(controller.renderCount(), 1);
}

TEST_F(DocumentViewControllerTest, TypingInEditModeRendersNothingUntilReadModeShows) {
    auto document = open("Hello\n");
    auto& controller = content(document);
    controller.editor()->setSelectedRange(Range(5, 0));
    controller.editor()->insertText(u" world");
    pass(1);
    EXPECT_EQ(controller.renderCount(), 0);
    EXPECT_TRUE(controller.previewIsStale());
    EXPECT_TRUE(document->isDocumentEdited());

    controller.switchMode(Mode::read);
    EXPECT_EQ(controller.renderCount(), 1);
    controller.switchMode(Mode::edit);
    controller.switchMode(Mode::read);
    EXPECT_EQ(controller.renderCount(), 1) << "nothing changed: no new rendering";
}

// The text the reading view shows once its rendering in slices is complete, and the same
// rendered in one step from the document's text.
std::pair<std::u16string, std::u16string> shownAndExpected(DocumentViewController& controller,
                                                           MarkdownDocument& document) {
    EXPECT_TRUE(RunLoop::main().runUntil([&] {
        return !controller.previewIsStale() && !controller.preview().isRenderingInSlices();
    }));
    const quillmere::MarkdownRenderer renderer(quillmere::Theme::standard(), std::nullopt);
    return {std::u16string(controller.preview().textView()->string()),
            std::u16string(
                renderer.render(document.textStorage()->string()).attributedString->string())};
}

TEST_F(DocumentViewControllerTest, AnEditWhileTheReadingViewRendersInSlicesShowsTheNewTextOnly) {
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "## Heading " + std::to_string(i) + "\n\nParagraph of reading text.\n\n";
    auto document = open(text);
    auto& controller = content(document);
    controller.switchMode(Mode::read);
    ASSERT_TRUE(controller.preview().isRenderingInSlices());
    const std::int64_t partial = controller.preview().textView()->textLength();
    EXPECT_LT(partial, std::int64_t(text.size()) / 2);
    EXPECT_GT(partial, 0);

    // Back to edit mode during the slices, an edit at the end, and read mode again.
    controller.switchMode(Mode::edit);
    RunLoop::main().runPending();
    controller.editor()->setSelectedRange(Range(document->textStorage()->length(), 0));
    controller.editor()->insertText(u"\nThe last words.");
    controller.switchMode(Mode::read);
    const auto [shown, expected] = shownAndExpected(controller, *document);
    EXPECT_EQ(shown, expected);
    EXPECT_NE(shown.find(u"The last words."), std::u16string::npos);

    // A search while slices are still to come finds matches in the whole text.
    controller.switchMode(Mode::edit);
    controller.editor()->insertText(u" More.");
    controller.switchMode(Mode::read);
    ASSERT_TRUE(controller.preview().isRenderingInSlices());
    TextView& reading = *controller.preview().textView();
    reading.finder().setSearchText(u"Heading 3999");
    EXPECT_EQ(reading.finder().matches().size(), 1u);
    EXPECT_FALSE(controller.preview().isRenderingInSlices());
    EXPECT_EQ(controller.outlineHeadings().size(), 4000u);
}

TEST_F(DocumentViewControllerTest, ALongTextIsParsedOnAWorkerForTheReadingView) {
    std::string text;
    for (int i = 0; text.size() < std::size_t(DocumentViewController::workerParseLength); ++i)
        text += "Paragraph " + std::to_string(i) + " of a long text for reading.\n\n";
    auto document = open(text);
    auto& controller = content(document);
    pass(1.5); // the editor's parse is taken by the outline
    const int parses = controller.parsesMade();
    controller.switchMode(Mode::read);
    EXPECT_TRUE(controller.previewIsStale()) << "parsed on the main thread";
    const auto [shown, expected] = shownAndExpected(controller, *document);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(controller.parsesMade(), parses + 1);
    EXPECT_EQ(controller.renderCount(), 1);
}

TEST_F(DocumentViewControllerTest, AnEditInEditModeGivesBackTheReadingViewUntilItShows) {
    world.defaults->setString("DocumentMode", "read");
    auto document = open("# One\n");
    auto& controller = content(document);
    ASSERT_TRUE(controller.hasPreview());
    controller.switchMode(Mode::edit);
    EXPECT_TRUE(controller.hasPreview()) << "still current: kept for the way back";
    auto& storage = *document->textStorage();
    storage.replaceCharacters(Range(storage.length(), 0), u"\n## Two\n");
    EXPECT_FALSE(controller.hasPreview()) << "a stale reading view was kept";

    controller.switchMode(Mode::read);
    ASSERT_TRUE(controller.hasPreview());
    EXPECT_FALSE(controller.preview().isHidden());
    EXPECT_TRUE(controller.editorScrollView()->isHidden());
    EXPECT_EQ(controller.renderCount(), 2);
    EXPECT_EQ(outlineEntries(controller), (std::vector<Entry>{{1, u"One"}, {2, u"Two"}}));
}

TEST_F(DocumentViewControllerTest, ChangesWhileReadingReRenderOnce150msAfterTheLast) {
    world.defaults->setString("DocumentMode", "read");
    auto document = open("One\n");
    auto& controller = content(document);
    ASSERT_EQ(controller.renderCount(), 1);
    auto& storage = *document->textStorage();
    for (int i = 0; i < 3; ++i) {
        storage.replaceCharacters(Range(storage.length(), 0), u"more ");
        pass(0.1);
    }
    EXPECT_EQ(controller.renderCount(), 1);
    pass(0.049);
    EXPECT_EQ(controller.renderCount(), 1);
    pass(0.002); // just past 150 ms after the last change
    EXPECT_EQ(controller.renderCount(), 2);
    pass(1);
    EXPECT_EQ(controller.renderCount(), 2);

    // Reading the file again counts as a change too.
    document->revertToSaved();
    pass(0.151);
    EXPECT_EQ(controller.renderCount(), 3);

    // Attribute-only edits (the editor's styling) neither make it stale nor
    // restart anything.
    std::size_t pending = world.clock->pendingCount();
    storage.addAttribute(AttributeName::foregroundColor, Color::label(), Range(0, 1));
    EXPECT_FALSE(controller.previewIsStale());
    EXPECT_EQ(world.clock->pendingCount(), pending);
}

TEST_F(DocumentViewControllerTest, HeadingsComeFromTheModeShowingAndAreCurrent) {
    auto document = open("# One\n\ntext\n");
    auto& controller = content(document);
    auto& storage = *document->textStorage();
    storage.replaceCharacters(Range(storage.length(), 0), u"\n## Two\n");
    // Edit mode: a fresh parse lists the heading just typed.
    EXPECT_EQ(outlineEntries(controller), (std::vector<Entry>{{1, u"One"}, {2, u"Two"}}));
    EXPECT_EQ(controller.renderCount(), 0);

    controller.switchMode(Mode::read);
    storage.replaceCharacters(Range(storage.length(), 0), u"\n### Three\n");
    // Read mode: re-rendered first, before the refresh would have come.
    EXPECT_EQ(outlineEntries(controller),
              (std::vector<Entry>{{1, u"One"}, {2, u"Two"}, {3, u"Three"}}));
    EXPECT_EQ(controller.renderCount(), 2);
}

// The outline menu of a long text opens at once because the outline is made on a worker a
// while after the last edit; until then, and after an edit, it is parsed when asked for.
TEST_F(DocumentViewControllerTest, TheEditModeOutlineIsMadeInTheBackgroundAfterTheLastEdit) {
    auto document = open("# One\n\ntext\n");
    auto& controller = content(document);
    auto& storage = *document->textStorage();
    const auto madeInTheBackground = [&] {
        RunLoop::main().runUntil([&] { return controller.hasCurrentOutline(); }, 10);
        return controller.hasCurrentOutline();
    };
    EXPECT_FALSE(controller.hasCurrentOutline());
    pass(DocumentViewController::outlineDelay);
    EXPECT_TRUE(madeInTheBackground()) << "made after opening";

    storage.replaceCharacters(Range(storage.length(), 0), u"\n## Two\n");
    EXPECT_FALSE(controller.hasCurrentOutline()) << "an edit makes it stale";
    pass(DocumentViewController::outlineDelay - 0.1);
    storage.replaceCharacters(Range(storage.length(), 0), u"\n### Three\n");
    pass(DocumentViewController::outlineDelay - 0.1);
    RunLoop::main().runPending();
    EXPECT_FALSE(controller.hasCurrentOutline()) << "the delay runs from the last edit";
    pass(0.2);
    EXPECT_TRUE(madeInTheBackground());
    EXPECT_EQ(outlineEntries(controller),
              (std::vector<Entry>{{1, u"One"}, {2, u"Two"}, {3, u"Three"}}));

    // Reading the file again is a change too; asked for at once, the outline is parsed then.
    document->revertToSaved();
    EXPECT_FALSE(controller.hasCurrentOutline());
    EXPECT_EQ(outlineEntries(controller), (std::vector<Entry>{{1, u"One"}}));
    EXPECT_TRUE(controller.hasCurrentOutline());
}

// The editor parses the whole text for its styling anyway: the outline and the reading view
// take that parse while it is of the current text, and parse for themselves only when the text
// changed since (a long text's analysis waits for a pause in typing).
TEST_F(DocumentViewControllerTest, OutlineAndReadingViewShareTheEditorsCurrentParse) {
    std::string text = "# One\n\n";
    while (text.size() < 15000)
        text += "Some words of a paragraph.\n\n";
    auto document = open(text);
    auto& controller = content(document);
    auto& editor = *controller.editor();
    auto& storage = *document->textStorage();
    const auto runAnalysis = [&] {
        pass(quillmere::EditorTextView::analysisDelay);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !editor.isAnalysisPending(); }, 30));
    };
    const auto madeInTheBackground = [&] {
        RunLoop::main().runUntil([&] { return controller.hasCurrentOutline(); }, 10);
        return controller.hasCurrentOutline();
    };
    runAnalysis();
    ASSERT_TRUE(editor.currentParse());
    pass(DocumentViewController::outlineDelay);
    ASSERT_TRUE(madeInTheBackground());
    EXPECT_EQ(controller.parsesMade(), 0) << "the background outline parsed again";
    EXPECT_FALSE(editor.currentParse()) << "taken, the parse is not kept until the next edit";
    EXPECT_EQ(outlineEntries(controller), (std::vector<Entry>{{1, u"One"}}));

    // Changed since the editor's last parse: the outline asked for at once parses the text
    // itself.
    storage.replaceCharacters(Range(storage.length(), 0), u"\n## Two\n");
    runAnalysis();
    storage.replaceCharacters(Range(storage.length(), 0), u"\n### Three\n");
    EXPECT_EQ(outlineEntries(controller),
              (std::vector<Entry>{{1, u"One"}, {2, u"Two"}, {3, u"Three"}}));
    EXPECT_EQ(controller.parsesMade(), 1);
    // When the editor's analysis came back first, its parse is the outline's.
    storage.replaceCharacters(Range(storage.length(), 0), u"\n#### Four\n");
    runAnalysis();
    EXPECT_EQ(outlineEntries(controller),
              (std::vector<Entry>{{1, u"One"}, {2, u"Two"}, {3, u"Three"}, {4, u"Four"}}));
    EXPECT_EQ(controller.parsesMade(), 1);

    // The reading view: rendered from the editor's parse when it is current ...
    storage.replaceCharacters(Range(storage.length(), 0), u"\n##### Five\n");
    runAnalysis();
    controller.switchMode(Mode::read);
    EXPECT_EQ(controller.renderCount(), 1);
    EXPECT_EQ(controller.parsesMade(), 1);
    const std::vector<Entry> five{
        {1, u"One"}, {2, u"Two"}, {3, u"Three"}, {4, u"Four"}, {5, u"Five"}};
    EXPECT_EQ(outlineEntries(controller), five);
    // ... and from a parse of its own when the text changed since.
    storage.replaceCharacters(Range(storage.length(), 0), u"\n# Six\n");
    runAnalysis();
    ASSERT_EQ(controller.renderCount(), 1) << "the refresh came before its delay";
    storage.replaceCharacters(Range(storage.length(), 0), u"\n# Seven\n");
    std::vector<Entry> seven = five;
    seven.insert(seven.end(), {{1, u"Six"}, {1, u"Seven"}});
    EXPECT_EQ(outlineEntries(controller), seven);
    EXPECT_EQ(controller.renderCount(), 2);
    EXPECT_EQ(controller.parsesMade(), 2);
}

// An outline that falls due while the editor's analysis of a long text is still on a worker waits
// for its parse instead of parsing the same text again.
TEST_F(DocumentViewControllerTest, TheBackgroundOutlineWaitsForTheEditorsAnalysisInFlight) {
    std::string text = "# One\n\n";
    while (text.size() < 300000)
        text += "Some words of a paragraph.\n\n";
    auto document = open(text);
    auto& controller = content(document);
    auto& storage = *document->textStorage();
    const auto outlineMade = [&] {
        for (int i = 0; i < 2000 && !controller.hasCurrentOutline(); ++i) {
            pass(DocumentViewController::outlineAnalysisPoll);
            RunLoop::main().runUntil([&] { return controller.hasCurrentOutline(); }, 0.01);
        }
        return controller.hasCurrentOutline();
    };
    ASSERT_TRUE(outlineMade());
    const int parsed = controller.parsesMade();

    storage.replaceCharacters(Range(storage.length(), 0), u"\n## Two\n");
    // The analysis and the outline fall due in one turn: the parse is still on the worker.
    pass(DocumentViewController::outlineDelay);
    ASSERT_TRUE(outlineMade());
    EXPECT_EQ(controller.parsesMade(), parsed) << "the outline parsed the text again";
    EXPECT_EQ(outlineEntries(controller), (std::vector<Entry>{{1, u"One"}, {2, u"Two"}}));
}

// Edits made while a worker counts start no count beside it: the newest request waits for the
// worker, whose stale count is dropped, and then counts the text as it is.
TEST_F(DocumentViewControllerTest, EditsDuringAWordCountWaitForItAsOne) {
    auto document = open("one two\n");
    auto& controller = content(document);
    auto& window = *windowController(document).window();
    auto& storage = *document->textStorage();
    world.clock->advance(0); // the first count goes to its worker; the loop does not turn
    ASSERT_EQ(controller.countsStarted(), 1);
    for (int i = 0; i < 3; ++i) {
        storage.replaceCharacters(Range(storage.length(), 0), u" three");
        world.clock->advance(DocumentViewController::statisticsDelay);
    }
    EXPECT_EQ(controller.countsStarted(), 1) << "a count started beside the one in progress";
    RunLoop::main().runUntil([] { return detachedWorkInProgress() == 0; }, 10);
    RunLoop::main().runPending();
    EXPECT_EQ(window.subtitle(), "") << "the stale count was shown";
    pass(DocumentViewController::statisticsDelay);
    EXPECT_EQ(controller.countsStarted(), 2);
    awaitSubtitle(window, DocumentWindowController::subtitleForWordCount(5));
}

TEST_F(DocumentViewControllerTest, RevealingAHeadingOutsideTheListDoesNothing) {
    std::string text = "# First\n\n";
    for (int i = 0; i < 300; ++i)
        text += "Line " + std::to_string(i) + "\n\n";
    text += "## Last\n";
    auto document = open(text);
    auto& controller = content(document);
    auto& editor = *controller.editor();
    editor.setSelectedRange(Range(3, 0));
    for (int index : {-1, 2, 100}) {
        controller.revealHeading(index);
        EXPECT_EQ(editor.selectedRange(), Range(3, 0)) << index;
    }
    controller.revealHeading(1);
    EXPECT_EQ(editor.selectedRange().location, std::int64_t(text.find("## Last")));

    controller.switchMode(Mode::read);
    auto clip = controller.preview().scrollView()->contentView();
    controller.revealHeading(0);
    double atFirst = clip->bounds().minY();
    for (int index : {-1, 2})
        controller.revealHeading(index);
    EXPECT_EQ(clip->bounds().minY(), atFirst);
    controller.revealHeading(1);
    EXPECT_GT(clip->bounds().minY(), atFirst + 1000);
}

TEST_F(DocumentViewControllerTest, TypingIsTheOnlyUndoAfterOpeningOrReverting) {
    auto document = open("# Title\n");
    auto& editor = *content(document).editor();
    auto undo = document->undoManager();
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(undo->canUndo());

    // The keystroke lands in the document's own storage, as one undoable step.
    editor.setSelectedRange(Range(8, 0));
    editor.insertText(u"x");
    RunLoop::main().runPending();
    EXPECT_EQ(document->textStorage()->string(), u"# Title\nx");
    EXPECT_TRUE(document->isDocumentEdited());
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(document->textStorage()->string(), u"# Title\n");
    EXPECT_FALSE(document->isDocumentEdited());

    // Reading the file again replaces the text in place and leaves nothing to undo.
    editor.insertText(u"y");
    RunLoop::main().runPending();
    writeFile(world.folder.file("doc.md"), "# Other\n");
    ASSERT_TRUE(document->revertToSaved());
    RunLoop::main().runPending();
    EXPECT_EQ(document->textStorage()->string(), u"# Other\n");
    EXPECT_EQ(content(document).editor()->textStorage(), document->textStorage().get());
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentViewControllerTest, WorkPendingWhenTheDocumentGoesReadsNothingOfIt) {
    // The desktop may let go of a closed window a moment after the document went; the view
    // controller's pending count, outline and refresh then find no document to read.
    for (Mode mode : {Mode::edit, Mode::read}) {
        auto document = open("# One\n\ntext\n");
        std::shared_ptr<DocumentViewController> kept = windowController(document).content();
        kept->switchMode(mode);
        auto& storage = *document->textStorage();
        storage.replaceCharacters(Range(storage.length(), 0), u"\n## Two\n");
        document->close();
        document.reset();
        pass(DocumentViewController::outlineDelay + DocumentViewController::statisticsDelay + 1);
        RunLoop::main().runUntil([] { return platform::detachedWorkInProgress() == 0; }, 10);
        RunLoop::main().runPending();
    }
}

namespace {

// A long text (past the editor's synchronous styling limit, so that its analysis runs on a
// worker as in a real file) with headings to scroll by.
std::string longText() {
    std::string text;
    for (int i = 0; i < 400; ++i) {
        if (i % 40 == 0)
            text += "## Part " + std::to_string(i / 40) + "\n\n";
        text += "Paragraph " + std::to_string(i) + " has *some* words in **it**.\n\n";
    }
    return text;
}

// The window drawn whole, as bytes of an ARGB surface.
std::vector<unsigned char> windowPixels(Window& window) {
    const Rect frame = window.contentView()->frame();
    CairoSurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(frame.width()), int(frame.height())));
    CairoPtr cr(cairo_create(surface.get()));
    window.display(cr.get(), frame);
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    return {data, data + cairo_image_surface_get_stride(surface.get()) * int(frame.height())};
}

} // namespace

namespace {

// Lets the release delay pass as often as it takes the editor's worker to finish.
void passReleaseDelays(AppWorld& world) {
    for (int i = 0; i < 3; ++i) {
        world.clock->advance(DocumentViewController::hiddenModeReleaseDelay);
        RunLoop::main().runPending();
        RunLoop::main().runUntil([] { return detachedWorkInProgress() == 0; }, 10);
        RunLoop::main().runPending();
    }
}

} // namespace

TEST_F(DocumentViewControllerTest, EditModeGivesBackTheReadingViewAndShowsItAgainAsItWas) {
    auto document = open(longText());
    auto& controller = content(document);
    Window& window = *windowController(document).window();
    pass(1);
    // The editor's first analysis is back and styled before the place is taken.
    RunLoop::main().runUntil([] { return detachedWorkInProgress() == 0; }, 10);
    pass(1);
    DocumentViewController::setScrollFraction(0.4, *controller.editorScrollView());

    controller.switchMode(Mode::read);
    controller.preview().textView()->setSelectedRange(Range(30, 12));
    const double top = controller.preview().scrollView()->contentView()->bounds().minY();
    ASSERT_GT(top, 0);
    const auto headings = controller.outlineHeadings();
    const auto shown = windowPixels(window);

    controller.switchMode(Mode::edit);
    pass(DocumentViewController::hiddenModeReleaseDelay - 0.5);
    EXPECT_TRUE(controller.hasPreview()) << "given back while switching back was still likely";
    pass(1);
    EXPECT_FALSE(controller.hasPreview());
    EXPECT_EQ(controller.editor()->string().size(), document->textStorage()->length());

    controller.switchMode(Mode::read);
    EXPECT_EQ(controller.renderCount(), 2);
    EXPECT_EQ(controller.preview().textView()->selectedRange(), Range(30, 12));
    EXPECT_EQ(controller.preview().scrollView()->contentView()->bounds().minY(), top);
    EXPECT_EQ(controller.outlineHeadings(), headings);
    EXPECT_TRUE(windowPixels(window) == shown) << "the reading view came back looking different";

    // After an edit the selection of the older text is not brought back.
    controller.switchMode(Mode::edit);
    pass(DocumentViewController::hiddenModeReleaseDelay + 0.5);
    controller.editor()->setSelectedRange(Range(0, 0));
    controller.editor()->insertText(u"Intro\n\n");
    controller.switchMode(Mode::read);
    EXPECT_NE(controller.preview().textView()->selectedRange(), Range(30, 12));
}

TEST_F(DocumentViewControllerTest, ReadModeGivesBackTheEditorsLayoutsAndParsesAndEditingGoesOn) {
    auto document = open(longText());
    auto& controller = content(document);
    Window& window = *windowController(document).window();
    EditorTextView& editor = *controller.editor();
    pass(1);
    RunLoop::main().runUntil([] { return detachedWorkInProgress() == 0; }, 10);
    pass(1);
    DocumentViewController::setScrollFraction(0.5, *controller.editorScrollView());
    const Range selection(editor.textStorage()->length() / 2, 9);
    editor.setSelectedRange(selection);
    const std::size_t budget = editor.layoutManager()->layoutCacheBudget();
    ASSERT_GT(budget, 0u);
    const double top = controller.editorScrollView()->contentView()->bounds().minY();
    passReleaseDelays(world); // what the editor does in time (spelling) is done
    const auto shown = windowPixels(window);

    controller.switchMode(Mode::read);
    passReleaseDelays(world);
    EXPECT_EQ(editor.layoutManager()->layoutCacheBudget(), 0u);
    EXPECT_EQ(quillmere::SyntaxTreeBlockPool::shared().pooledBytes(), 0u);
    EXPECT_TRUE(editor.textBlocks().empty()) << "the workers' copy of the text was kept";

    controller.switchMode(Mode::edit);
    EXPECT_EQ(editor.layoutManager()->layoutCacheBudget(), budget);
    EXPECT_EQ(quillmere::ChunkedTextCopy::join(editor.textBlocks()), editor.string());
    EXPECT_EQ(editor.selectedRange(), selection);
    EXPECT_EQ(controller.editorScrollView()->contentView()->bounds().minY(), top);
    EXPECT_TRUE(windowPixels(window) == shown) << "the editor came back looking different";

    // Edits after the release are styled as before: a new heading gets the heading font.
    editor.setSelectedRange(Range(0, 0));
    editor.insertText(u"# Title\n\n");
    pass(1);
    RunLoop::main().runUntil([&] { return !editor.isAnalysisPending(); }, 10);
    RunLoop::main().runPending();
    const Font* title = editor.textStorage()->attributes(2).get<Font>(AttributeName::font);
    const Font* body = editor.textStorage()->attributes(20).get<Font>(AttributeName::font);
    ASSERT_TRUE(title && body);
    EXPECT_GT(title->pointSize(), body->pointSize());
}
