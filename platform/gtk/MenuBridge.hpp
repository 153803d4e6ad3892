#pragma once

#include <gio/gio.h>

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
    // check boxes and their state.
    void refresh();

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
    };

    void append(Menu& menu, GMenu* model);
    GSimpleAction* addAction(const std::string& name, bool stateful);
    void clearActions();
    static void onActivate(GSimpleAction* action, GVariant*, gpointer data);

    Application& application_;
    GActionMap* map_; // the application or a widget's action group; outlives the bridge
    std::string scope_;
    std::string prefix_;
    std::vector<Entry> entries_;
};

} // namespace platform
