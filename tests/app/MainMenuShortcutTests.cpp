// The main menu's shortcuts pressed in a document window, as the desktop hands them to the
// application: each performs its command on the document, the window or the program.

#include "AppTestSupport.hpp"

#include "app/DocumentViewController.hpp"
#include "app/DocumentWindowController.hpp"
#include "app/MainMenu.hpp"
#include "core/editor/EditorTextView.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/Menu.hpp"
#include "platform/app/PrintOperation.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/views/TextFinder.hpp"
#include "platform/views/Window.hpp"

#include "MenuSearch.hpp"

#include <gtest/gtest.h>

using namespace platform;
using namespace apptest;
using quillmere::DocumentViewController;
using quillmere::DocumentWindowController;
using quillmere::MarkdownDocument;
using Mode = DocumentViewController::Mode;

namespace {

const KeyModifiers ctrl = KeyModifiers::command;
const KeyModifiers ctrlShift = KeyModifiers::command | KeyModifiers::shift;

// Answers the open panel with the files set beforehand.
class OpeningAlerts : public ScriptedAlerts {
public:
    void chooseFilesToOpen(const OpenPanel&,
                           std::function<void(std::vector<std::string>)> answer) override {
        asked.push_back("open");
        answer(toOpen);
    }
    std::vector<std::string> toOpen;
};

using quillmere::apptest::findItem;

class MainMenuShortcutTest : public testing::Test {
protected:
    MainMenuShortcutTest() {
        Application::resetShared();
        alerts = std::make_shared<OpeningAlerts>();
        world.alerts = alerts;
        world.controller = std::make_shared<DocumentController>(
            [] { return std::make_shared<MarkdownDocument>(); }, alerts);
        app = Application::shared();
        app->setDocumentController(world.controller);
        app->setMainMenu(quillmere::MainMenu::make());
    }
    ~MainMenuShortcutTest() override {
        PrintOperation::setHostRunner(nullptr);
        Application::resetShared();
    }

    // Opens a document holding `text` in its window, the editor taking the keys, and selects.
    void open(std::string_view text, Range selection = {0, 0}) {
        document = world.open(text);
        ASSERT_TRUE(document);
        controller =
            std::static_pointer_cast<DocumentWindowController>(document->windowControllers().at(0));
        editor = controller->content()->editor();
        controller->window()->makeKeyAndOrderFront();
        controller->window()->makeFirstResponder(editor);
        app->setKeyWindow(controller->window());
        editor->setSelectedRange(selection);
    }
    bool press(std::string_view key, KeyModifiers modifiers) {
        const bool taken = app->performKeyEquivalent(key, modifiers);
        RunLoop::main().runPending(); // the event's turn ends: its undo group closes
        return taken;
    }
    std::string text() const { return utf8FromUTF16(editor->string()); }

    AppWorld world;
    std::shared_ptr<OpeningAlerts> alerts;
    std::shared_ptr<Application> app;
    std::shared_ptr<MarkdownDocument> document;
    std::shared_ptr<DocumentWindowController> controller;
    std::shared_ptr<quillmere::EditorTextView> editor;
};

// The formatting shortcuts on a selected word.
TEST_F(MainMenuShortcutTest, FormattingShortcutsMarkTheSelection) {
    struct Case {
        const char* key;
        KeyModifiers modifiers;
        const char* expected;
    };
    const Case cases[] = {
        {"b", ctrl, "A **word** here.\n"},      {"i", ctrl, "A *word* here.\n"},
        {"x", ctrlShift, "A ~~word~~ here.\n"}, {"e", ctrl, "A `word` here.\n"},
        {"k", ctrl, "A [word](url) here.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        open("A word here.\n", Range{2, 4});
        ASSERT_TRUE(press(c.key, c.modifiers));
        EXPECT_EQ(text(), c.expected);
        document->close();
    }
}

TEST_F(MainMenuShortcutTest, EditingShortcutsUndoRedoCutCopyPasteSelectAllAndFind) {
    open("A word here.\n", Range{2, 4});
    ASSERT_TRUE(press("b", ctrl));
    ASSERT_TRUE(press("z", ctrl));
    EXPECT_EQ(text(), "A word here.\n");
    ASSERT_TRUE(press("z", ctrlShift));
    EXPECT_EQ(text(), "A **word** here.\n");

    editor->setSelectedRange(Range{0, 2});
    ASSERT_TRUE(press("x", ctrl)); // cut "A "
    EXPECT_EQ(text(), "**word** here.\n");
    editor->setSelectedRange(Range{8, 0});
    ASSERT_TRUE(press("v", ctrl));
    EXPECT_EQ(text(), "**word**A  here.\n");
    editor->setSelectedRange(Range{0, 8});
    ASSERT_TRUE(press("c", ctrl));
    editor->setSelectedRange(Range{0, 0});
    ASSERT_TRUE(press("v", ctrl));
    EXPECT_EQ(text(), "**word****word**A  here.\n");

    ASSERT_TRUE(press("a", ctrl));
    EXPECT_EQ(editor->selectedRange(), (Range{0, std::int64_t(editor->string().size())}));
    ASSERT_FALSE(editor->finder().isVisible());
    ASSERT_TRUE(press("f", ctrl));
    EXPECT_TRUE(editor->finder().isVisible());
}

TEST_F(MainMenuShortcutTest, ReadModeShortcutSwitchesTheWindowAndTheCheckMark) {
    open("# Title\n");
    auto item = findItem(*app->mainMenu(), "Read Mode");
    ASSERT_TRUE(item);
    // The menu as it opens.
    const auto view = findItem(*app->mainMenu(), "View")->submenu();
    ASSERT_TRUE(view);
    EXPECT_TRUE(item->isCheckable());
    ASSERT_TRUE(press("r", ctrl));
    EXPECT_EQ(controller->content()->mode(), Mode::read);
    app->updateMenu(*view);
    EXPECT_EQ(item->state(), ControlState::on);
    ASSERT_TRUE(press("r", ctrl));
    EXPECT_EQ(controller->content()->mode(), Mode::edit);
    app->updateMenu(*view);
    EXPECT_EQ(item->state(), ControlState::off);
    EXPECT_FALSE(findItem(*app->mainMenu(), "Bold")->isCheckable());
}

TEST_F(MainMenuShortcutTest, FileShortcutsSaveAskPrintAndClose) {
    open("Text.\n", Range{5, 0});
    editor->insertText(u"!");
    RunLoop::main().runPending();
    ASSERT_TRUE(press("s", ctrl));
    EXPECT_EQ(contentsOf(world.folder.file("doc.md")), "Text.!\n");

    ASSERT_TRUE(press("s", ctrlShift));
    ASSERT_FALSE(alerts->asked.empty());
    EXPECT_EQ(alerts->asked.back(), "save as: doc.md");

    int printed = 0;
    PrintOperation::setHostRunner([&](PrintOperation&, std::function<void(bool)> done) {
        ++printed;
        done(false);
    });
    ASSERT_TRUE(press("p", ctrl));
    EXPECT_EQ(printed, 1);

    // Revert to Saved has no shortcut: chosen from the menu it takes the text back.
    editor->insertText(u"?");
    RunLoop::main().runPending();
    auto revert = findItem(*app->mainMenu(), "Revert to Saved");
    ASSERT_TRUE(revert);
    EXPECT_TRUE(revert->keyEquivalent().empty());
    ASSERT_TRUE(Menu::performItem(*revert, app->chainStart()));
    RunLoop::main().runPending();
    EXPECT_EQ(text(), "Text.!\n");

    ASSERT_TRUE(press("w", ctrl));
    EXPECT_TRUE(world.controller->documents().empty());
}

TEST_F(MainMenuShortcutTest, ProgramShortcutsMakeOpenAndQuit) {
    open("First.\n");
    const std::size_t before = world.controller->documents().size();
    ASSERT_TRUE(press("n", ctrl));
    EXPECT_EQ(world.controller->documents().size(), before + 1);

    const auto other = world.folder.file("other.md");
    writeFile(other, "Other.\n");
    alerts->toOpen = {other.string()};
    ASSERT_TRUE(press("o", ctrl));
    // The chosen file is read on a worker; its document comes once it is in.
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return world.controller->openingsInProgress() == 0; }));
    ASSERT_EQ(world.controller->documents().size(), before + 2);
    EXPECT_EQ(world.controller->documents().back()->displayName(), "other.md");

    bool ended = false;
    app->setTerminateHandler([&] { ended = true; });
    alerts->saveChoice = ScriptedAlerts::SaveChoice::dontSave;
    ASSERT_TRUE(press("q", ctrl));
    RunLoop::main().runPending();
    EXPECT_TRUE(ended);
}

} // namespace
