/*
 * Checks where the application delegate puts its update item in the application menu, what that
 * item carries, and that making a delegate already starts the updater. The fixture gives each test
 * a reset shared application and a settings file in a temporary folder, so neither a menu nor a
 * launch count carries over. The delegate finds the menu through the shared application, so a test
 * sets the main menu first and then launches or asks for the insertion. The results are read back
 * from the menu and the settings.
 */
#include "app/AppDelegate.hpp"
#include "app/MainMenu.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

using namespace platform;
using quillmere::AppDelegate;

namespace {

class AppDelegateTest : public testing::Test {
protected:
    AppDelegateTest() {
        defaults = std::make_shared<UserDefaults>(folder.file("settings.ini").string());
        Application::resetShared();
    }
    // This body runs before the members are destroyed, so the shared application is reset while
    // the folder and the settings still exist.
    ~AppDelegateTest() override { Application::resetShared(); }

    // The updater gets the fixture's own settings object, so a test can read what it stored there.
    // The wall clock stands still at 1000, which keeps real time out of the results.
    std::shared_ptr<AppDelegate> makeDelegate(std::string feed = {}) {
        StandardUpdaterController::Settings settings;
        settings.feedURL = std::move(feed);
        settings.currentVersion = "1.0";
        settings.defaults = defaults;
        settings.wallClock = [] { return 1000.0; };
        return std::make_shared<AppDelegate>(std::move(settings));
    }

    // Declared before defaults and therefore destroyed after it: the fixture lets go of the
    // settings before their folder goes.
    testsupport::TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> defaults;
};

// An application menu of plain items: "about" marks the About item by its action.
std::shared_ptr<Menu> mainMenuWith(const std::vector<std::string>& actions) {
    auto appMenu = std::make_shared<Menu>("App");
    for (const std::string& action : actions) {
        if (action == "-")
            appMenu->addItem(MenuItem::separatorItem());
        else
            appMenu->addItem(MenuItem::make(action == "about" ? "About" : "Item " + action,
                                            action == "about" ? AppDelegate::aboutAction : action));
    }
    // The application menu is the submenu of the main menu's first item, which is where the tests
    // look for the update item.
    auto top = MenuItem::make("App");
    top->setSubmenu(appMenu);
    auto main = std::make_shared<Menu>("Main");
    main->addItem(top);
    return main;
}

} // namespace

TEST_F(AppDelegateTest, UpdateItemGoesBelowAboutOrAtIndexOne) {
    struct Case {
        std::vector<std::string> items;
        // The item's index after the insertion: one past the first About item, or 1 without one.
        // In the second case About is at 3, giving 4; in the last the first About is at 1, giving
        // 2, and the second moves on to 3.
        int expected;
    };
    const Case cases[] = {
        {{"about", "-", "showSettings:", "-", "terminate:"}, 1},
        {{"hide:", "", "-", "about", "terminate:"}, 4},
        {{"hide:", "-", "terminate:"}, 1},
        // Titles do not count, only the action; an item without an action is skipped.
        {{"", "about", "about"}, 2},
    };
    for (const Case& c : cases) {
        Application::resetShared();
        Application::shared()->setMainMenu(mainMenuWith(c.items));
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        auto appMenu = Application::shared()->mainMenu()->itemAtIndex(0)->submenu();
        // Exactly one item more than the case lists. This must hold before the expected index is
        // used, so a failure ends the test here.
        ASSERT_EQ(appMenu->numberOfItems(), int(c.items.size()) + 1);
        auto item = appMenu->itemAtIndex(c.expected);
        EXPECT_EQ(item->title(), "Check for Updates…");
        EXPECT_EQ(item->action(), "checkForUpdates:");
        EXPECT_EQ(item->keyEquivalent(), "");
        EXPECT_EQ(item->imageName(), "");
        EXPECT_EQ(item->target(), delegate->updaterController());
    }
}

TEST_F(AppDelegateTest, TheTitleEndsInOneEllipsisCharacter) {
    std::string title = AppDelegate::updateItemTitle;
    // The three bytes are the UTF-8 form of the single character U+2026.
    EXPECT_EQ(title.substr(title.size() - 3), "\xE2\x80\xA6");
    EXPECT_EQ(title.find("..."), std::string::npos);
}

TEST_F(AppDelegateTest, NothingIsInsertedWithoutAPlaceForIt) {
    // One delegate serves all the menus below: the insertion looks up the current main menu at
    // each call, so replacing the menu is enough.
    auto delegate = makeDelegate();
    // No main menu at all.
    delegate->insertUpdateMenuItem();
    EXPECT_FALSE(Application::shared()->mainMenu());

    // A main menu without items.
    Application::shared()->setMainMenu(std::make_shared<Menu>("Main"));
    delegate->insertUpdateMenuItem();
    EXPECT_EQ(Application::shared()->mainMenu()->numberOfItems(), 0);

    // A first item without a submenu.
    auto main = std::make_shared<Menu>("Main");
    main->addItem(MenuItem::make("Lonely", "beLonely:"));
    Application::shared()->setMainMenu(main);
    delegate->insertUpdateMenuItem();
    EXPECT_EQ(main->numberOfItems(), 1);
    EXPECT_FALSE(main->itemAtIndex(0)->hasSubmenu());

    // An empty application menu takes the item as its only one.
    main = mainMenuWith({});
    Application::shared()->setMainMenu(main);
    delegate->insertUpdateMenuItem();
    // In an empty menu index 1 would lie past the end, so the item has to go in at 0.
    ASSERT_EQ(main->itemAtIndex(0)->submenu()->numberOfItems(), 1);
}

TEST_F(AppDelegateTest, TheProgramsOwnMenuGetsTheItemRightBelowAbout) {
    Application::shared()->setMainMenu(quillmere::MainMenu::make());
    auto delegate = makeDelegate();
    Application::shared()->setDelegate(delegate);
    Application::shared()->finishLaunching();
    Application::shared()->finishLaunching(); // launching finishes once: one item
    auto appMenu = Application::shared()->mainMenu()->itemAtIndex(0)->submenu();
    EXPECT_EQ(appMenu->itemAtIndex(0)->action(), "orderFrontStandardAboutPanel:");
    EXPECT_EQ(appMenu->itemAtIndex(1)->title(), "Check for Updates…");
    EXPECT_EQ(appMenu->indexOfItemWithAction("checkForUpdates:"), 1);
    // Finding the item at index 1 does not rule out another further down, so all are counted; each
    // comparison adds 1 or 0.
    int updateItems = 0;
    for (const auto& item : appMenu->items())
        updateItems += item->action() == "checkForUpdates:";
    EXPECT_EQ(updateItems, 1);
    // The item validates through its target, the updater.
    Menu::validateItem(*appMenu->itemAtIndex(1), Application::shared());
    EXPECT_TRUE(appMenu->itemAtIndex(1)->isEnabled());
}

TEST_F(AppDelegateTest, TheUpdaterStartsWithTheDelegate) {
    // A feed is configured: starting the updater counts the launch, before launching finished.
    auto delegate = makeDelegate("http://127.0.0.1:9/feed.xml");
    ASSERT_TRUE(delegate->updaterController());
    // Nothing has called applicationDidFinishLaunching here, so the count of 1 comes from making
    // the delegate alone.
    EXPECT_EQ(defaults->integerForKey(StandardUpdaterController::launchCountKey), 1);
    EXPECT_TRUE(delegate->applicationSupportsSecureRestorableState());
}
