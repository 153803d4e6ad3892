#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Application;
class Menu;
class MenuItem;

// Shows platform menus on the desktop: build() turns a Menu into a GMenuModel whose commands
// activate GActions added to an action map (the application's, or a widget's action group);
// each rebuild replaces the actions the last one made. Separators become sections, submenus
// submenus, and an item's indentation leading spaces.
//
// A checkable item (MenuItem::isCheckable) gets a stateful boolean action, which GTK shows as a
// check box ticked while the item's state is on; any other item gets a plain action, so no
// command shows a check box it does not need. An item can become checkable only when a
// validator first gives it a state (a window whose controller knows the command became key):
// refresh() then replaces its action by a stateful one under the same name, and the menu's
// rows follow.
//
// Activation validates the item again (the chain may have changed since the menu opened) and
// performs it only when it is still enabled.
//
// A menu whose items change after the build (a list of recent files, say) is shown as it is
// now: refresh() rebuilds the rows of every menu whose item list changed since it was shown,
// in the same model, so an open menu button or a parent menu keeps its link to it.
// menuWillOpen() first lets every menu's delegate rebuild its items, as before any menu opens.
class MenuBridge {
public:
    // scope: the prefix under which the menu model names the actions ("app." for the
    // application's map); prefix: the start of every action name this bridge makes.
    MenuBridge(Application& application, GActionMap* map, std::string scope, std::string prefix);
    ~MenuBridge();
    MenuBridge(const MenuBridge&) = delete;
    MenuBridge& operator=(const MenuBridge&) = delete;

    // A new model of the menu (the caller owns the reference); the commands are not validated.
    GMenu* build(Menu& menu);
    // Validates every command along the responder chain and shows the result: enabled flags,
    // check boxes and their state. Menus whose items changed are rebuilt first.
    void refresh();
    // Before the desktop shows the menu: every menu's delegate updates its items, then refresh.
    void menuWillOpen();

    // The action made for the item by the last build (null when it has none), for tests and
    // for the host's accelerators.
    std::string actionNameFor(const MenuItem& item) const;

    // The GTK accelerator of an item's key equivalent ("<Control><Shift>s"); empty when there
    // is none. An upper-case key equivalent means Shift, as on the platform the commands come
    // from.
    static std::string acceleratorFor(const MenuItem& item);

private:
    struct Entry {
        std::weak_ptr<MenuItem> item;
        GSimpleAction* action; // owned by the action map
        std::string name;
        bool stateful;
        const Menu* owner; // the menu the item was in when built; only compared
    };
    // A menu as last built into a model, to notice when its items change.
    struct Shown {
        std::weak_ptr<Menu> menu;
        const Menu* identity; // only compared, never followed
        const Menu* parent;   // null for the menu given to build()
        GMenu* model;         // a reference of our own
        std::uint64_t generation;
    };

    void appendMenu(Menu& menu, GMenu* model, const Menu* parent);
    void append(Menu& menu, GMenu* model);
    void rebuildChangedMenus();
    void rebuild(std::size_t shownIndex);
    GSimpleAction* addAction(const std::string& name, bool stateful);
    void clearActions();
    void forgetShownMenus();
    static void onActivate(GSimpleAction* action, GVariant*, gpointer data);

    Application& application_;
    GActionMap* map_; // the application or a widget's action group; outlives the bridge
    std::string scope_;
    std::string prefix_;
    std::vector<Entry> entries_;
    std::vector<Shown> shown_;
    std::uint64_t nextActionNumber_ = 0; // names stay unique across partial rebuilds
};

} // namespace platform
