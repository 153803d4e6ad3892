/*
 * Exercises document windows from the outside: the tests open documents in an app world and check
 * the title, word count, outline menu, mode control and toolbar that result. The window controller
 * ties these together, passing the text and mode of its content view on to the menu, the subtitle
 * and the toolbar group. Word counts and background reads do not arrive at once, so a test must
 * advance the world's clock or run the main run loop before it looks. The mode last chosen is kept
 * in the world's defaults, which is how one window can affect the next.
 */
#include "AppTestSupport.hpp"

#include "app/DocumentViewController.hpp"
#include "app/DocumentWindowController.hpp"
#include "core/editor/EditorTextView.hpp"
#include "platform/app/MenuToolbarItem.hpp"
#include "platform/app/ToolbarItemGroup.hpp"
#include "platform/views/Window.hpp"

#include <gtest/gtest.h>

using namespace platform;
using namespace apptest;
using quillmere::ChunkedTextCopy;
using quillmere::DocumentViewController;
using quillmere::DocumentWindowController;
using quillmere::MarkdownDocument;
using Mode = DocumentViewController::Mode;

namespace {

class DocumentWindowControllerTest : public testing::Test {
protected:
    std::shared_ptr<MarkdownDocument> open(std::string_view text, std::string name = "doc.md") {
        return world.open(text, name);
    }
    // The document must already have a window controller, since at(0) throws on an empty list. The
    // cast is unchecked and relies on the first controller being of this type.
    static std::shared_ptr<DocumentWindowController>
    windowController(const std::shared_ptr<MarkdownDocument>& d) {
        return std::static_pointer_cast<DocumentWindowController>(d->windowControllers().at(0));
    }
    // The outline menu as the user would see it when opening it.
    static std::shared_ptr<Menu> openOutline(DocumentWindowController& controller) {
        // The update has to come before the items are read, because the menu is filled when it
        // opens and not when the text changes.
        controller.outlineMenu()->update(controller.window());
        return controller.outlineMenu();
    }
    // Looks among the items installed in the toolbar instead of asking the controller for one,
    // which would make a new group. Returns null if there is no such item or it is not a group.
    static std::shared_ptr<ToolbarItemGroup> modeGroup(DocumentWindowController& controller) {
        for (const auto& item : controller.window()->toolbar()->items())
            if (item->itemIdentifier() == "Mode")
                return std::dynamic_pointer_cast<ToolbarItemGroup>(item);
        return nullptr;
    }
    // Validates a throwaway menu item against the window, so the state comes from the same route a
    // real menu would use. Every call also expects the command to be enabled.
    static ControlState readModeCheck(DocumentWindowController& controller) {
        auto item = MenuItem::make("Read Mode", "toggleReadMode:", "r");
        Menu::validateItem(*item, controller.window());
        EXPECT_TRUE(item->isEnabled());
        return item->state();
    }

    // googletest constructs the fixture anew for each test, so documents opened in one are not in
    // the world of the next.
    AppWorld world;
};

} // namespace

TEST_F(DocumentWindowControllerTest, SubtitlesCountWordsInTheLocalesOwnFormat) {
    struct Case {
        std::int64_t words;
        const char* locale;
        const char* expected;
    };
    // Zero gives an empty subtitle and only 1 takes the singular. The locale changes the digit
    // grouping alone: 1234 becomes 1,234 or 1.234, while the word stays English.
    const Case cases[] = {
        {0, "en_US", ""},
        {1, "en_US", "1 word"},
        {2, "en_US", "2 words"},
        {1234, "en_US", "1,234 words"},
        {1234, "de_DE", "1.234 words"},
        {1234567, "de_DE", "1.234.567 words"},
        {1, "de_DE", "1 word"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentWindowController::subtitleForWordCount(c.words, c.locale), c.expected)
            << c.words << " " << c.locale;
}

TEST_F(DocumentWindowControllerTest, AFileReadInTheBackgroundShowsItsTextOnceItIsIn) {
    const std::filesystem::path path = world.folder.file("notes.md");
    // Latin-1, so that the decoding on the worker has something to get right.
    writeFile(path, "# Caf\xE9\n\nOne two.\n");
    std::shared_ptr<Document> opened;
    world.controller->openDocument(path.string(),
                                   [&](std::shared_ptr<Document> d) { opened = std::move(d); });
    // openDocument returns before the document exists; the callback comes later, while the main
    // run loop runs.
    EXPECT_TRUE(world.controller->documents().empty());
    // This must be an ASSERT, because the lines below dereference the opened document.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return opened != nullptr; }));
    auto document = std::static_pointer_cast<MarkdownDocument>(opened);
    auto controller = windowController(document);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->title(), "notes.md");
    EXPECT_EQ(controller->content()->editor()->string(), u"# Caf\u00E9\n\nOne two.\n");
    // The editor took the copy of the text that the worker made; the document keeps none.
    EXPECT_EQ(ChunkedTextCopy::join(controller->content()->editor()->textBlocks()),
              u"# Caf\u00E9\n\nOne two.\n");
    EXPECT_FALSE(document->takeTextCopy()) << "the window copied the text itself";
    EXPECT_EQ(document->fileFormat().encoding, StringEncoding::isoLatin1());
    EXPECT_FALSE(document->isDocumentEdited());
    // Advancing by zero lets work that is already due start; the run loop then waits for the count
    // to come back.
    world.clock->advance(0);
    RunLoop::main().runUntil([&] { return !controller->window()->subtitle().empty(); }, 10);
    // The heading marker is not a word: the three are Café, One and two.
    EXPECT_EQ(controller->window()->subtitle(), "3 words");
}

TEST_F(DocumentWindowControllerTest, TheFirstCountArrivesWithoutAnEditAndFollowsEdits) {
    auto document = open("one two three");
    auto window = windowController(document)->window();
    EXPECT_EQ(window->subtitle(), "");
    world.clock->advance(0);
    RunLoop::main().runUntil([&] { return !window->subtitle().empty(); }, 10);
    EXPECT_EQ(window->subtitle(), "3 words");

    // Edits restart the count: it comes 350 ms after the last one, from the text
    // as it is then.
    auto& storage = *document->textStorage();
    storage.replaceCharacters(Range(0, storage.length()), u"one");
    world.clock->advance(0.2);
    // The second edit comes 0.2 s after the first and restarts the wait. At the next check 0.5 s
    // have passed since the first edit but only 0.3 s since the second, so the old count must
    // still stand. The last 0.05 s completes the 350 ms, and the empty text gives an empty
    // subtitle without "1 word" ever being due.
    storage.replaceCharacters(Range(0, storage.length()), u"");
    world.clock->advance(0.3);
    RunLoop::main().runPending();
    EXPECT_EQ(window->subtitle(), "3 words");
    world.clock->advance(0.05);
    // The result of the wait is ignored on purpose of the check below, which fails with the actual
    // subtitle if time runs out.
    RunLoop::main().runUntil([&] { return window->subtitle().empty(); }, 10);
    EXPECT_EQ(window->subtitle(), "");
}

TEST_F(DocumentWindowControllerTest, OutlineItemsAreIndentedFromTheShallowestLevel) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, int>> items; // title, indentation
    };
    // Indentation is the heading's level minus the smallest level in the document. With levels 1,
    // 6 and 2 the result is 0, 5 and 1, so skipped levels are not closed up; a lone level 4
    // heading gets 0.
    const Case cases[] = {
        {"## A\n\n### B\n\n## C\n", {{"A", 0}, {"B", 1}, {"C", 0}}},
        {"#### Deep\n", {{"Deep", 0}}},
        {"# T\n\n###### Six\n\n## Two\n", {{"T", 0}, {"Six", 5}, {"Two", 1}}},
    };
    for (const Case& c : cases) {
        auto document = open(c.text);
        auto controller = windowController(document);
        auto menu = openOutline(*controller);
        ASSERT_EQ(menu->numberOfItems(), int(c.items.size())) << c.text;
        for (int i = 0; i < menu->numberOfItems(); ++i) {
            auto item = menu->itemAtIndex(i);
            EXPECT_EQ(item->title(), c.items[std::size_t(i)].first);
            EXPECT_EQ(item->indentationLevel(), c.items[std::size_t(i)].second) << c.text;
            // The tag carries the item's position among the headings, counted from zero.
            EXPECT_EQ(item->tag(), i);
            EXPECT_EQ(item->action(), "jumpToHeading:");
            EXPECT_EQ(item->target(), controller);
            EXPECT_TRUE(item->isEnabled());
        }
        document->close();
    }
}

TEST_F(DocumentWindowControllerTest, ADocumentWithoutHeadingsShowsOneDisabledItem) {
    auto document = open("Just text.\n");
    auto menu = openOutline(*windowController(document));
    ASSERT_EQ(menu->numberOfItems(), 1);
    EXPECT_EQ(menu->itemAtIndex(0)->title(), "No Headings");
    EXPECT_EQ(menu->itemAtIndex(0)->action(), "");
    EXPECT_FALSE(menu->itemAtIndex(0)->isEnabled());
    // Opened again it is rebuilt, not appended to.
    EXPECT_EQ(openOutline(*windowController(document))->numberOfItems(), 1);
}

TEST_F(DocumentWindowControllerTest, ChoosingAnOutlineItemShowsItsHeading) {
    auto document = open("# One\n\ntext\n\n## Two\n");
    auto controller = windowController(document);
    auto menu = openOutline(*controller);
    ASSERT_EQ(menu->numberOfItems(), 2);
    ASSERT_TRUE(Menu::performItem(*menu->itemAtIndex(1), controller->window()));
    // The lines before the second heading take 6, 1, 5 and 1 characters with their line breaks, so
    // its first marker is at offset 13.
    EXPECT_EQ(controller->content()->editor()->selectedRange().location, 13);
}

TEST_F(DocumentWindowControllerTest, TheReadModeCommandMovesTheControlAndTheCheckMark) {
    auto document = open("# Title\n");
    auto controller = windowController(document);
    auto group = modeGroup(*controller);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->selectedIndex(), 0);
    EXPECT_EQ(readModeCheck(*controller), ControlState::off);

    // Sent through the window as a menu would send it; the direct call further down has to give
    // the same results.
    ASSERT_TRUE(controller->window()->sendAction("toggleReadMode:", nullptr));
    EXPECT_EQ(controller->content()->mode(), Mode::read);
    EXPECT_EQ(group->selectedIndex(), 1);
    EXPECT_EQ(readModeCheck(*controller), ControlState::on);

    controller->toggleReadMode();
    EXPECT_EQ(controller->content()->mode(), Mode::edit);
    EXPECT_EQ(group->selectedIndex(), 0);
    EXPECT_EQ(readModeCheck(*controller), ControlState::off);

    // Clicking the segment that is selected already changes nothing.
    world.defaults->removeObjectForKey("DocumentMode");
    // The key is removed beforehand so that its absence afterwards proves the click stored
    // nothing. Checking the mode alone would miss a needless write.
    group->clickSegment(0);
    EXPECT_EQ(controller->content()->mode(), Mode::edit);
    EXPECT_FALSE(world.defaults->hasKey("DocumentMode"));
    // Clicking the other one switches.
    group->clickSegment(1);
    EXPECT_EQ(controller->content()->mode(), Mode::read);
    EXPECT_EQ(world.defaults->stringForKey("DocumentMode"), "read");
}

TEST_F(DocumentWindowControllerTest, AWindowOpenedLaterStartsInTheModeLastChosen) {
    auto first = open("# A\n", "a.md");
    // The switch must come before the second document opens, since a window takes up the stored
    // mode when it is created.
    windowController(first)->toggleReadMode();
    auto second = open("# B\n", "b.md");
    auto controller = windowController(second);
    EXPECT_EQ(controller->content()->mode(), Mode::read);
    EXPECT_EQ(modeGroup(*controller)->selectedIndex(), 1);
    // The first window keeps its own mode when the second switches back.
    controller->toggleReadMode();
    EXPECT_EQ(windowController(first)->content()->mode(), Mode::read);
}

TEST_F(DocumentWindowControllerTest, TheToolbarOffersOutlineAndModeAfterAFlexibleSpace) {
    auto document = open("text");
    auto controller = windowController(document);
    auto& toolbar = *controller->window()->toolbar();
    EXPECT_EQ(toolbar.identifier(), "QuillmereDocument");
    EXPECT_EQ(toolbar.displayMode(), Toolbar::DisplayMode::iconOnly);
    EXPECT_EQ(controller->toolbarDefaultItemIdentifiers(toolbar),
              (std::vector<std::string>{ToolbarItem::flexibleSpaceIdentifier, "Outline", "Mode"}));
    EXPECT_EQ(controller->toolbarAllowedItemIdentifiers(toolbar),
              (std::vector<std::string>{ToolbarItem::flexibleSpaceIdentifier,
                                        ToolbarItem::spaceIdentifier, "Outline", "Mode"}));
    // An identifier the controller does not know yields null, not an empty item.
    EXPECT_FALSE(controller->toolbarItemForItemIdentifier(toolbar, "Share", true));

    auto mode = std::dynamic_pointer_cast<ToolbarItemGroup>(
        controller->toolbarItemForItemIdentifier(toolbar, "Mode", false));
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->label(), "Mode");
    EXPECT_EQ(mode->paletteLabel(), "Edit or Read");
    EXPECT_EQ(mode->toolTip(), "Switch between editing and reading (Ctrl+R)");
    // The order matters: segment 0 is Edit and segment 1 is Read, matching the selected indexes
    // the mode tests expect.
    ASSERT_EQ(mode->subitems().size(), 2u);
    EXPECT_EQ(mode->subitems()[0]->label(), "Edit");
    EXPECT_EQ(mode->subitems()[1]->label(), "Read");
    // Each call makes a new group, and the controller follows the newest.
    EXPECT_EQ(controller->modeControl(), mode);
    auto again = controller->toolbarItemForItemIdentifier(toolbar, "Mode", true);
    // The first group is still held here, so the second cannot be given the same address and
    // compare equal by chance.
    EXPECT_NE(again, mode);

    auto outline = std::dynamic_pointer_cast<MenuToolbarItem>(
        controller->toolbarItemForItemIdentifier(toolbar, "Outline", true));
    ASSERT_TRUE(outline);
    // The toolbar item shares the controller's menu instead of holding a copy, so there is one
    // outline to keep up to date.
    EXPECT_EQ(outline->menu(), controller->outlineMenu());
    EXPECT_EQ(outline->toolTip(), "Jump to a heading");
    EXPECT_TRUE(outline->showsIndicator());
}

// The sizes of the window and the frame it shares are in DocumentWindowFrameTests.
