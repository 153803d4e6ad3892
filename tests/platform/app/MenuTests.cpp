/*
 * Checks how menu items find who performs them, how they are enabled and checked, and how menus
 * keep their items. Most tests build a Fixture, whose responder chain runs from the key window
 * through a ModeController to the Application, and then call updateMenu or performKeyEquivalent on
 * the application. Both look for someone who performs an item's action and let that object's
 * validator refuse it or set its check mark. Item state changes only when an update runs, so tests
 * that alter the controller or the window update the menu again before looking. The last test
 * covers launch and termination of the application.
 */
#include "platform/app/Application.hpp"
#include "platform/app/Menu.hpp"
#include "platform/views/Window.hpp"
#include "platform/views/WindowController.hpp"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A window controller with a mode command that it validates with a check mark, as a document
// window does, and a command it refuses while read-only.
class ModeController : public WindowController {
public:
    explicit ModeController(std::shared_ptr<Window> window) : WindowController(std::move(window)) {
        addAction("toggleReadMode:", [this](ActionSender*) { readMode = !readMode; });
        addAction("bold:", [this](ActionSender*) { ++bolds; });
    }
    // The state is written on both branches, so a check mark from an earlier update is cleared
    // once read mode ends. The return value decides enabling: with readMode true, "bold:" yields
    // false and the item is disabled, while any other action falls through to true.
    bool validateMenuItem(ValidatedMenuItem& item) override {
        if (item.action() == "toggleReadMode:")
            item.setState(readMode ? ControlState::on : ControlState::off);
        if (item.action() == "bold:")
            return !readMode;
        return true;
    }
    bool readMode = false;
    int bolds = 0;
};

// Not linked into the fixture's chain, so its action can be reached only by naming it as an item's
// target.
class Checker : public Responder {
public:
    Checker() {
        addAction("checkForUpdates:", [this](ActionSender*) { ++checks; });
    }
    int checks = 0;
};

struct Fixture {
    Fixture() {
        application = std::make_shared<Application>();
        window = std::make_shared<Window>();
        controller = std::make_shared<ModeController>(window);
        // Puts the application behind the controller, so an action the controller does not have is
        // offered to the application next.
        controller->setNextResponder(application);
        // The chain starts from the key window; without this line the controller would not be
        // found.
        application->setKeyWindow(window);

        auto view = std::make_shared<Menu>("View");
        readItem = MenuItem::make("Read Mode", "toggleReadMode:", "r");
        boldItem = MenuItem::make("Bold", "bold:", "b");
        // No responder in the fixture registers this action, so the item must end up disabled even
        // though it has a shortcut.
        orphanItem = MenuItem::make("Nobody", "nobodyDoesThis:", "n");
        view->addItem(readItem);
        view->addItem(boldItem);
        view->addItem(orphanItem);
        // This item has no action and only carries the submenu, which is why the tests reach the
        // View menu through itemAtIndex(0)->submenu().
        auto viewItem = MenuItem::make("View");
        viewItem->setSubmenu(view);
        menu = std::make_shared<Menu>("Main");
        menu->addItem(viewItem);
        application->setMainMenu(menu);
    }
    std::shared_ptr<Application> application;
    std::shared_ptr<Window> window;
    std::shared_ptr<ModeController> controller;
    std::shared_ptr<Menu> menu;
    std::shared_ptr<MenuItem> readItem, boldItem, orphanItem;
};

} // namespace

TEST(Menu, ValidationEnablesAndChecksItemsAlongTheChain) {
    Fixture f;
    Menu& view = *f.menu->itemAtIndex(0)->submenu();
    f.application->updateMenu(view);
    EXPECT_TRUE(f.readItem->isEnabled());
    EXPECT_EQ(f.readItem->state(), ControlState::off);
    EXPECT_TRUE(f.boldItem->isEnabled());
    EXPECT_FALSE(f.orphanItem->isEnabled()) << "nobody performs it";

    // Set directly rather than through the action, so the items keep their old state until the
    // next updateMenu asks the validator again.
    f.controller->readMode = true;
    f.application->updateMenu(view);
    EXPECT_EQ(f.readItem->state(), ControlState::on);
    EXPECT_FALSE(f.boldItem->isEnabled());

    // An empty pointer clears the key window. The chain then begins at the application, which has
    // no "toggleReadMode:", so the item loses its performer.
    f.application->setKeyWindow({});
    f.application->updateMenu(view);
    EXPECT_FALSE(f.readItem->isEnabled()) << "without a key window only the application acts";
}

TEST(Menu, AnItemWithATargetValidatesAgainstTheTargetOnly) {
    Fixture f;
    auto checker = std::make_shared<Checker>();
    auto item = MenuItem::make("Check for Updates…", "checkForUpdates:");
    // The fixture's chain has nobody for "checkForUpdates:", so the item can only be enabled
    // because of this target.
    item->setTarget(checker);
    Menu& view = *f.menu->itemAtIndex(0)->submenu();
    view.addItem(item);
    f.application->updateMenu(view);
    EXPECT_TRUE(item->isEnabled());
    // The chain start is passed too, but the explicit target performs the action, as the count of
    // 1 shows.
    EXPECT_TRUE(Menu::performItem(*item, f.application->chainStart()));
    EXPECT_EQ(checker->checks, 1);
    // Drops the last owning pointer. The item does not keep its target alive, so the next update
    // finds nobody to act.
    checker.reset();
    f.application->updateMenu(view);
    EXPECT_FALSE(item->isEnabled()) << "a target that is gone performs nothing";
}

TEST(Menu, ShortcutsAreValidatedBeforeTheyFire) {
    Fixture f;
    // No updateMenu runs in this test, so the validation seen here is done by performKeyEquivalent
    // itself.
    EXPECT_TRUE(f.application->performKeyEquivalent("b", KeyModifiers::command));
    EXPECT_EQ(f.controller->bolds, 1);
    // The item was made with the key alone, which means command without further modifiers, so
    // adding shift no longer matches.
    EXPECT_FALSE(
        f.application->performKeyEquivalent("b", KeyModifiers::command | KeyModifiers::shift));
    // Switches the controller to read mode through the action, which is what makes the next "b"
    // fail validation and leaves bolds at 1.
    EXPECT_TRUE(f.application->performKeyEquivalent("r", KeyModifiers::command));
    EXPECT_TRUE(f.controller->readMode);
    EXPECT_FALSE(f.application->performKeyEquivalent("b", KeyModifiers::command))
        << "bold is disabled in read mode";
    EXPECT_EQ(f.controller->bolds, 1);
    // The shortcut matches an item, but nobody performs its action, so the key is reported as not
    // handled.
    EXPECT_FALSE(f.application->performKeyEquivalent("n", KeyModifiers::command));
}

TEST(Menu, TheDelegateRebuildsTheMenuBeforeItOpens) {
    struct Outline : MenuDelegate {
        std::vector<std::pair<std::string, int>> headings;
        void menuNeedsUpdate(Menu& menu) override {
            // The menu is emptied first; otherwise each update would append the headings to those
            // of the previous one.
            menu.removeAllItems();
            if (headings.empty()) {
                auto none = MenuItem::make("No Headings");
                // Disabled by hand, because validation leaves an item without an action as it is.
                none->setEnabled(false);
                menu.addItem(none);
                return;
            }
            for (std::size_t i = 0; i < headings.size(); ++i) {
                // Every heading uses an action the fixture's controller performs, so validation
                // enables it. The tag leads back to the heading: "B" is at i = 1 and gets tag 1.
                auto item = MenuItem::make(headings[i].first, "toggleReadMode:");
                item->setTag(int(i));
                item->setIndentationLevel(headings[i].second);
                menu.addItem(item);
            }
        }
    };
    Fixture f;
    auto outline = std::make_shared<Outline>();
    auto menu = std::make_shared<Menu>("Outline");
    menu->setDelegate(outline);
    f.application->updateMenu(*menu);
    ASSERT_EQ(menu->numberOfItems(), 1);
    EXPECT_FALSE(menu->itemAtIndex(0)->isEnabled()) << "an item without action keeps its flag";

    // Only a difference is checked below, not its size, so the test does not depend on how many
    // steps one rebuild adds.
    std::uint64_t generation = menu->generation();
    outline->headings = {{"A", 0}, {"B", 1}, {"C", 20}};
    f.application->updateMenu(*menu);
    EXPECT_NE(menu->generation(), generation);
    ASSERT_EQ(menu->numberOfItems(), 3);
    EXPECT_EQ(menu->itemAtIndex(1)->title(), "B");
    EXPECT_EQ(menu->itemAtIndex(1)->tag(), 1);
    EXPECT_EQ(menu->itemAtIndex(1)->indentationLevel(), 1);
    EXPECT_EQ(menu->itemAtIndex(2)->indentationLevel(), 15) << "clamped";
    EXPECT_TRUE(menu->itemAtIndex(2)->isEnabled());
}

TEST(Menu, InsertingKeepsOrderAndRefusesBadIndexes) {
    auto menu = std::make_shared<Menu>("App");
    menu->addItem(MenuItem::make("About", "orderFrontStandardAboutPanel:"));
    menu->addItem(MenuItem::separatorItem());
    menu->addItem(MenuItem::make("Quit", "terminate:", "q"));
    // About is at index 0, so the insertion goes to index 1 and pushes the separator and Quit one
    // place down.
    int about = menu->indexOfItemWithAction("orderFrontStandardAboutPanel:");
    menu->insertItem(MenuItem::make("Check for Updates…", "checkForUpdates:"), about + 1);
    // With four items in the menu, 9 and -1 are both out of range. They are ignored rather than
    // clamped, so no "Bad" title shows up in the list below.
    menu->insertItem(MenuItem::make("Bad"), 9);
    menu->insertItem(MenuItem::make("Bad"), -1);
    std::vector<std::string> titles;
    for (const auto& item : menu->items())
        titles.push_back(item->isSeparatorItem() ? "-" : item->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"About", "Check for Updates…", "-", "Quit"}));
    EXPECT_EQ(menu->itemAtIndex(1)->menu(), menu.get());
    EXPECT_EQ(menu->indexOfItemWithAction("missing:"), -1);
    // Index 4 is one past the last of four items and gives an empty pointer.
    EXPECT_FALSE(menu->itemAtIndex(4));
}

TEST(Application, FinishLaunchingTellsTheDelegateOnce) {
    struct Delegate : ApplicationDelegate {
        int launches = 0;
        void applicationDidFinishLaunching() override { ++launches; }
    };
    auto application = std::make_shared<Application>();
    auto delegate = std::make_shared<Delegate>();
    application->setDelegate(delegate);
    application->finishLaunching();
    application->finishLaunching();
    EXPECT_EQ(delegate->launches, 1);
    EXPECT_TRUE(application->isRunning());
    bool ended = false;
    // The handler takes the place of ending the process, so the test can watch "terminate:"
    // arrive. The action is sent without a target and the application performs it itself.
    application->setTerminateHandler([&] { ended = true; });
    EXPECT_TRUE(application->sendAction("terminate:", nullptr, nullptr));
    EXPECT_TRUE(ended);
}
