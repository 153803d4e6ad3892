/*
 * Builds the main menu as a tree of titled submenus whose items carry action names instead of
 * callbacks. make() assembles the five submenus through the local helpers, and the File menu
 * starts with an empty recent list. Later, openRecentMenu() finds that submenu again by its title
 * and fillOpenRecent() replaces its items. Only the recent-document items are given a target here.
 */
#include "app/MainMenu.hpp"

#include "platform/foundation/URL.hpp"

namespace quillmere {

using platform::KeyModifiers;
using platform::Menu;
using platform::MenuItem;

namespace {

// An empty key leaves the item without a shortcut. The modifier mask is set in every case, so
// callers pass modifiers only when they want something other than plain command.
std::shared_ptr<MenuItem> command(std::string title, std::string action, std::string key = {},
                                  KeyModifiers modifiers = KeyModifiers::command) {
    auto item = MenuItem::make(std::move(title), std::move(action), std::move(key));
    item->setKeyEquivalentModifierMask(modifiers);
    return item;
}

// The level serves twice: level 3 gives the shortcut key "3" and the tag 3. All heading items
// share one action, so the tag is what tells the receiver which level was chosen.
std::shared_ptr<MenuItem> heading(std::string title, int level) {
    auto item = command(std::move(title), "applyHeading:", std::to_string(level));
    item->setTag(level);
    return item;
}

std::shared_ptr<Menu> applicationMenu() {
    auto menu = std::make_shared<Menu>("Quillmere");
    menu->addItem(command("About Quillmere", "orderFrontStandardAboutPanel:"));
    menu->addItem(MenuItem::separatorItem());
    menu->addItem(command("Quit", "terminate:", "q"));
    return menu;
}

std::shared_ptr<Menu> fileMenu() {
    auto menu = std::make_shared<Menu>("File");
    menu->addItem(command("New", "newDocument:", "n"));
    menu->addItem(command("Open…", "openDocument:", "o"));
    auto recent = MenuItem::make(MainMenu::openRecentTitle);
    recent->setSubmenu(std::make_shared<Menu>(MainMenu::openRecentTitle));
    // Filling with no paths puts in the disabled placeholder, so the submenu is not blank before
    // the first real list arrives. The empty target goes unused in that case.
    MainMenu::fillOpenRecent(*recent->submenu(), {}, {});
    menu->addItem(recent);
    menu->addItem(MenuItem::separatorItem());
    menu->addItem(command("Save", "saveDocument:", "s"));
    // The key is "s" as for Save; only the added shift tells the two shortcuts apart, so the mask
    // must be given.
    menu->addItem(
        command("Save As…", "saveDocumentAs:", "s", KeyModifiers::command | KeyModifiers::shift));
    menu->addItem(command("Revert to Saved", "revertDocumentToSaved:"));
    menu->addItem(MenuItem::separatorItem());
    menu->addItem(command("Print…", "printDocument:", "p"));
    menu->addItem(MenuItem::separatorItem());
    menu->addItem(command("Close", "performClose:", "w"));
    return menu;
}

std::shared_ptr<Menu> editMenu() {
    auto menu = std::make_shared<Menu>("Edit");
    menu->addItem(command("Undo", "undo:", "z"));
    // Shares "z" with Undo and differs by shift alone.
    menu->addItem(command("Redo", "redo:", "z", KeyModifiers::command | KeyModifiers::shift));
    menu->addItem(MenuItem::separatorItem());
    menu->addItem(command("Cut", "cut:", "x"));
    menu->addItem(command("Copy", "copy:", "c"));
    menu->addItem(command("Paste", "paste:", "v"));
    menu->addItem(command("Select All", "selectAll:", "a"));
    menu->addItem(MenuItem::separatorItem());
    menu->addItem(command("Find…", "performFindPanelAction:", "f"));
    return menu;
}

std::shared_ptr<Menu> formatMenu() {
    auto menu = std::make_shared<Menu>("Format");
    menu->addItem(command("Bold", "toggleStrong:", "b"));
    menu->addItem(command("Italic", "toggleEmphasis:", "i"));
    // Cut already uses "x" with command alone, so shift is needed here to keep the two apart.
    menu->addItem(command("Strikethrough", "toggleStrikethrough:", "x",
                          KeyModifiers::command | KeyModifiers::shift));
    menu->addItem(command("Code", "toggleInlineCode:", "e"));
    menu->addItem(command("Link", "insertMarkdownLink:", "k"));
    menu->addItem(MenuItem::separatorItem());
    // The tag is the heading level the editor applies; 0 makes the line body text again.
    menu->addItem(heading("Body Text", 0));
    // Runs through 6, the deepest Markdown heading level, giving the keys "1" to "6"; Body Text
    // has taken "0".
    for (int level = 1; level <= 6; ++level)
        menu->addItem(heading("Heading " + std::to_string(level), level));
    return menu;
}

std::shared_ptr<Menu> viewMenu() {
    auto menu = std::make_shared<Menu>("View");
    // Checked while the key window reads (its window controller says so when validating).
    auto readMode = command("Read Mode", "toggleReadMode:", "r");
    // The check mark itself is not set here: DocumentWindowController::validateMenuItem() supplies
    // the state, matching on this item's action name.
    readMode->setCheckable(true);
    menu->addItem(readMode);
    return menu;
}

} // namespace

std::shared_ptr<Menu> MainMenu::make() {
    auto main = std::make_shared<Menu>("Main");
    // The order of this list is the order of the menus. Each top-level item takes its title from
    // its submenu, so a menu is named in one place only.
    for (const auto& submenu :
         {applicationMenu(), fileMenu(), editMenu(), formatMenu(), viewMenu()}) {
        auto item = MenuItem::make(submenu->title());
        item->setSubmenu(submenu);
        main->addItem(item);
    }
    return main;
}

// Looks exactly two levels down, through the items of each top-level submenu, and returns the
// first match. The result is the live menu, so filling it changes the main menu directly.
std::shared_ptr<Menu> MainMenu::openRecentMenu(const Menu& mainMenu) {
    for (const auto& top : mainMenu.items()) {
        if (!top->submenu())
            continue;
        for (const auto& item : top->submenu()->items())
            if (item->title() == openRecentTitle && item->submenu())
                return item->submenu();
    }
    return nullptr;
}

void MainMenu::fillOpenRecent(Menu& menu, const std::vector<std::string>& paths,
                              std::weak_ptr<platform::Responder> target) {
    // The items are replaced but the menu object stays, so pointers to it remain valid. The call
    // can be repeated with each new list.
    menu.removeAllItems();
    if (paths.empty()) {
        auto none = MenuItem::make(noRecentTitle);
        none->setEnabled(false);
        menu.addItem(none);
        return;
    }
    // Items keep the order of the paths, and duplicates are not merged.
    for (const std::string& path : paths) {
        auto item = MenuItem::make(platform::lastPathComponent(path), openRecentAction);
        // The title shows only the last path component, so /a/notes.md and /b/notes.md both read
        // "notes.md"; the full path kept here tells them apart.
        item->setRepresentedObject(path);
        // The target is held weakly, so the menu does not keep it alive.
        item->setTarget(target);
        menu.addItem(item);
    }
}

} // namespace quillmere
