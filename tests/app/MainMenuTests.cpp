#include "app/MainMenu.hpp"

#include <gtest/gtest.h>

using namespace platform;
using quillmere::MainMenu;

namespace {

std::shared_ptr<MenuItem> findItem(const Menu& menu, std::string_view title) {
    for (const auto& item : menu.items()) {
        if (item->title() == title)
            return item;
        if (item->submenu())
            if (auto found = findItem(*item->submenu(), title))
                return found;
    }
    return nullptr;
}

} // namespace

TEST(MainMenu, CommandsCarryTheirActionsAndShortcuts) {
    struct Case {
        const char* title;
        const char* action;
        const char* key;
        KeyModifiers modifiers;
    };
    const KeyModifiers cmd = KeyModifiers::command;
    const KeyModifiers cmdShift = KeyModifiers::command | KeyModifiers::shift;
    const Case cases[] = {
        {"About Quillmere", "orderFrontStandardAboutPanel:", "", cmd},
        {"Quit", "terminate:", "q", cmd},
        {"New", "newDocument:", "n", cmd},
        {"Open…", "openDocument:", "o", cmd},
        {"Save", "saveDocument:", "s", cmd},
        {"Save As…", "saveDocumentAs:", "s", cmdShift},
        {"Revert to Saved", "revertDocumentToSaved:", "", cmd},
        {"Print…", "printDocument:", "p", cmd},
        {"Close", "performClose:", "w", cmd},
        {"Undo", "undo:", "z", cmd},
        {"Redo", "redo:", "z", cmdShift},
        {"Cut", "cut:", "x", cmd},
        {"Copy", "copy:", "c", cmd},
        {"Paste", "paste:", "v", cmd},
        {"Select All", "selectAll:", "a", cmd},
        {"Find…", "performFindPanelAction:", "f", cmd},
        {"Bold", "toggleStrong:", "b", cmd},
        {"Italic", "toggleEmphasis:", "i", cmd},
        {"Strikethrough", "toggleStrikethrough:", "x", cmdShift},
        {"Code", "toggleInlineCode:", "e", cmd},
        {"Link", "insertMarkdownLink:", "k", cmd},
        {"Read Mode", "toggleReadMode:", "r", cmd},
    };
    auto menu = MainMenu::make();
    for (const Case& c : cases) {
        auto item = findItem(*menu, c.title);
        ASSERT_TRUE(item) << c.title;
        EXPECT_EQ(item->action(), c.action) << c.title;
        EXPECT_EQ(item->keyEquivalent(), c.key) << c.title;
        if (*c.key) {
            EXPECT_EQ(item->keyEquivalentModifierMask(), c.modifiers) << c.title;
        }
    }
    EXPECT_TRUE(findItem(*menu, "Read Mode")->isCheckable());
    EXPECT_FALSE(findItem(*menu, "Bold")->isCheckable());
    // The application menu comes first: the update item goes into it.
    EXPECT_EQ(menu->itemAtIndex(0)->submenu()->itemAtIndex(0)->title(), "About Quillmere");
}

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
