#include "app/MainMenu.hpp"

#include "MenuSearch.hpp"

#include <gtest/gtest.h>

using namespace platform;
using quillmere::MainMenu;
using quillmere::apptest::findItem;

// What the commands' shortcuts do is in MainMenuShortcutTests.

TEST(MainMenu, HeadingCommandsCarryTheLevelAsTag) {
    auto menu = MainMenu::make();
    auto body = findItem(*menu, "Body Text");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->action(), "applyHeading:");
    EXPECT_EQ(body->tag(), 0);
    for (int level = 1; level <= 6; ++level) {
        auto item = findItem(*menu, "Heading " + std::to_string(level));
        ASSERT_TRUE(item) << level;
        EXPECT_EQ(item->action(), "applyHeading:");
        EXPECT_EQ(item->tag(), level);
    }
}

TEST(MainMenu, OpenRecentListsFilesOrSaysThereAreNone) {
    auto menu = MainMenu::make();
    auto recent = MainMenu::openRecentMenu(*menu);
    ASSERT_TRUE(recent);
    ASSERT_EQ(recent->numberOfItems(), 1);
    EXPECT_EQ(recent->itemAtIndex(0)->title(), "No Recent Documents");
    EXPECT_FALSE(recent->itemAtIndex(0)->isEnabled());

    MainMenu::fillOpenRecent(*recent, {"/home/a/notes.md", "/tmp/b.markdown"}, {});
    ASSERT_EQ(recent->numberOfItems(), 2);
    EXPECT_EQ(recent->itemAtIndex(0)->title(), "notes.md");
    EXPECT_EQ(recent->itemAtIndex(1)->action(), "openRecentDocument:");
    EXPECT_EQ(std::any_cast<std::string>(recent->itemAtIndex(1)->representedObject()),
              "/tmp/b.markdown");
}
