/*
 * Mirrors a Menu tree as a GMenu model whose rows trigger actions in a GActionMap. Building fills
 * two lists: entries_ ties actions to menu items, and shown_ records the model and generation of
 * the menus in the tree. Before a menu opens, delegates may change it; refresh then rebuilds
 * whatever has a new generation and copies validated state into the actions. An activated row
 * comes back through onActivate, which finds the item by its action and performs it. Items and
 * menus are held weakly and must be locked before use.
 */
#include "platform/gtk/MenuBridge.hpp"

#include "platform/app/Application.hpp"
#include "platform/app/Menu.hpp"

#include <gdk/gdk.h>

#include <algorithm>

namespace platform {

// The prefix is part of the action's name, while the scope appears only in the model's rows. With
// scope "win." and prefix "m", number 7 is "m7" in the map and "win.m7" in its row.
MenuBridge::MenuBridge(Application& application, GActionMap* map, std::string scope,
                       std::string prefix)
    : application_(application), map_(map), scope_(std::move(scope)), prefix_(std::move(prefix)) {}

// The actions' handlers carry a pointer to this bridge, so they must leave the map before it goes.
// The map has to be alive still.
MenuBridge::~MenuBridge() {
    clearActions();
    forgetShownMenus();
}

// The caller owns the returned model. Actions of an earlier build are removed first, and numbering
// goes on from there, so rows of an old model do not reach new actions.
GMenu* MenuBridge::build(Menu& menu) {
    clearActions();
    forgetShownMenus();
    GMenu* model = g_menu_new();
    appendMenu(menu, model, nullptr);
    return model;
}

void MenuBridge::menuWillOpen() {
    // Strong pointers are collected before any delegate runs: a delegate may release menus or
    // cause shown_ to change during the loop.
    std::vector<std::shared_ptr<Menu>> menus;
    for (const Shown& shown : shown_)
        if (auto menu = shown.menu.lock())
            menus.push_back(std::move(menu));
    for (const auto& menu : menus)
        if (auto delegate = menu->delegate())
            delegate->menuNeedsUpdate(*menu);
    refresh();
}

void MenuBridge::refresh() {
    // Comes first so that items new to a changed menu are validated in this same pass.
    rebuildChangedMenus();
    std::shared_ptr<Responder> start = application_.chainStart();
    // By index: replacing an action below touches the entry, never the list.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::shared_ptr<MenuItem> item = entries_[i].item.lock();
        if (!item)
            continue;
        Menu::validateItem(*item, start);
        // An action made without state cannot gain one later, so an item that has become checkable
        // gets a new action.
        if (item->isCheckable() && !entries_[i].stateful) {
            // Under the same name: the model's rows and the accelerators stay as they are.
            entries_[i].action = addAction(entries_[i].name, true);
            entries_[i].stateful = true;
        }
        Entry& entry = entries_[i];
        g_simple_action_set_enabled(entry.action, item->isEnabled());
        if (entry.stateful)
            g_simple_action_set_state(entry.action,
                                      g_variant_new_boolean(item->state() == ControlState::on));
    }
}

// Returns the name without the scope, or an empty string when the item has no action here. An
// expired entry locks to null and so cannot match a new item at the same address.
std::string MenuBridge::actionNameFor(const MenuItem& item) const {
    for (const Entry& entry : entries_)
        if (entry.item.lock().get() == &item)
            return entry.name;
    return {};
}

// Uses only the first character of the key equivalent. Command and control both become Control,
// and a capital letter implies Shift: "S" with command gives "<Control><Shift>s". An empty or
// invalid UTF-8 key gives an empty string.
std::string MenuBridge::acceleratorFor(const MenuItem& item) {
    const std::string& key = item.keyEquivalent();
    if (key.empty() || !g_utf8_validate(key.data(), gssize(key.size()), nullptr))
        return {};
    gunichar character = g_utf8_get_char(key.c_str());
    KeyModifiers modifiers = item.keyEquivalentModifierMask();
    std::string accelerator;
    if (contains(modifiers, KeyModifiers::command) || contains(modifiers, KeyModifiers::control))
        accelerator += "<Control>";
    if (contains(modifiers, KeyModifiers::option))
        accelerator += "<Alt>";
    if (contains(modifiers, KeyModifiers::shift) || g_unichar_isupper(character))
        accelerator += "<Shift>";
    const char* name = gdk_keyval_name(gdk_unicode_to_keyval(g_unichar_tolower(character)));
    return name ? accelerator + name : std::string();
}

void MenuBridge::appendMenu(Menu& menu, GMenu* model, const Menu* parent) {
    // The list holds its own reference to the model, released by rebuild or forgetShownMenus.
    shown_.push_back(
        {menu.weak_from_this(), &menu, parent, G_MENU(g_object_ref(model)), menu.generation()});
    append(menu, model);
}

void MenuBridge::rebuildChangedMenus() {
    // A rebuild changes the list, so look again from the start after each; every rebuild
    // records the current generation, so this ends.
    for (bool rebuilt = true; rebuilt;) {
        rebuilt = false;
        for (std::size_t i = 0; i < shown_.size(); ++i) {
            auto menu = shown_[i].menu.lock();
            if (menu && menu->generation() != shown_[i].generation) {
                rebuild(i);
                rebuilt = true;
                break;
            }
        }
    }
}

// Refills a menu inside the model it already has, so the parent's row pointing to that model stays
// valid.
void MenuBridge::rebuild(std::size_t shownIndex) {
    std::shared_ptr<Menu> menu = shown_[shownIndex].menu.lock();
    const Menu* parent = shown_[shownIndex].parent;
    // Keeps the model alive while the list's reference is dropped below.
    GMenu* model = G_MENU(g_object_ref(shown_[shownIndex].model));
    // The menu and every submenu under it, as they were built: their rows and actions go.
    std::vector<const Menu*> gone{shown_[shownIndex].identity};
    // These pointers are only compared, never followed, because the menus behind them may no
    // longer exist.
    auto isGone = [&](const Menu* candidate) {
        return std::find(gone.begin(), gone.end(), candidate) != gone.end();
    };
    // Repeats until a pass adds nothing, so the order of the list does not matter. If File holds
    // Recent and Recent holds Older, starting from File collects all three.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Shown& shown : shown_)
            if (shown.parent && isGone(shown.parent) && !isGone(shown.identity)) {
                gone.push_back(shown.identity);
                grew = true;
            }
    }
    std::erase_if(entries_, [&](const Entry& entry) {
        if (!isGone(entry.owner))
            return false;
        g_action_map_remove_action(map_, entry.name.c_str());
        return true;
    });
    std::erase_if(shown_, [&](const Shown& shown) {
        if (!isGone(shown.identity))
            return false;
        g_object_unref(shown.model);
        return true;
    });
    // appendMenu only adds rows, so the old ones have to go first. A menu that has expired leaves
    // its model empty.
    g_menu_remove_all(model);
    if (menu)
        appendMenu(*menu, model, parent);
    g_object_unref(model);
}

// Collects rows in a section and starts a new one at each separator. Empty sections are not added,
// so leading, trailing or doubled separators leave no gap.
void MenuBridge::append(Menu& menu, GMenu* model) {
    GMenu* section = g_menu_new();
    auto flush = [&] {
        if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
            g_menu_append_section(model, nullptr, G_MENU_MODEL(section));
        // The model holds its own reference to an added section. A fresh one follows at once, so
        // section is valid after every flush and the last is released at the end.
        g_object_unref(section);
        section = g_menu_new();
    };
    for (const auto& item : menu.items()) {
        if (item->isSeparatorItem()) {
            flush();
            continue;
        }
        // Menus have no indentation of their own: the steps become leading spaces.
        std::string title(std::size_t(item->indentationLevel()) * 4, ' ');
        // An indentation level of 2 puts eight spaces before the title.
        title += item->title();
        if (item->submenu()) {
            GMenu* sub = g_menu_new();
            // The submenu records this menu as its parent, which is how rebuild finds everything
            // below a changed menu.
            appendMenu(*item->submenu(), sub, &menu);
            g_menu_append_submenu(section, title.c_str(), G_MENU_MODEL(sub));
            g_object_unref(sub);
            continue;
        }
        if (item->action().empty()) {
            g_menu_append(section, title.c_str(), "menu.none"); // no such action: insensitive
            continue;
        }
        std::string name = prefix_ + std::to_string(nextActionNumber_++);
        bool stateful = item->isCheckable();
        // The owner recorded last lets rebuild remove just the actions of the menus it replaces.
        entries_.push_back({item, addAction(name, stateful), name, stateful, &menu});
        std::string detailed = scope_ + name;
        g_menu_append(section, title.c_str(), detailed.c_str());
    }
    flush();
    g_object_unref(section);
}

// The returned pointer is borrowed: the map's reference keeps the action alive until it is removed
// or replaced. A new action starts enabled, and unchecked if stateful, until refresh sets it from
// the item.
GSimpleAction* MenuBridge::addAction(const std::string& name, bool stateful) {
    // A handler on "activate" keeps GLib from flipping the state itself: the state always comes
    // from validation.
    GSimpleAction* action =
        stateful ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(false))
                 : g_simple_action_new(name.c_str(), nullptr);
    g_signal_connect(action, "activate", G_CALLBACK(onActivate), this);
    g_action_map_add_action(map_, G_ACTION(action)); // replaces one of the same name
    g_object_unref(action);
    return action;
}

void MenuBridge::clearActions() {
    for (const Entry& entry : entries_)
        g_action_map_remove_action(map_, entry.name.c_str());
    entries_.clear();
}

void MenuBridge::forgetShownMenus() {
    for (const Shown& shown : shown_)
        g_object_unref(shown.model);
    shown_.clear();
}

void MenuBridge::onActivate(GSimpleAction* action, GVariant*, gpointer data) {
    auto* self = static_cast<MenuBridge*>(data);
    for (const Entry& entry : self->entries_) {
        if (entry.action != action)
            continue;
        // The strong pointer keeps the item alive while its action runs, even if that changes the
        // menu.
        std::shared_ptr<MenuItem> item = entry.item.lock();
        if (!item)
            return;
        // Checked again now: the chain may have changed since the menu was validated.
        std::shared_ptr<Responder> start = self->application_.chainStart();
        Menu::validateItem(*item, start);
        if (item->isEnabled())
            Menu::performItem(*item, start);
        // Performing the item may have changed entries_, so the loop must not step to another
        // entry.
        break;
    }
    // The action may have changed what is enabled or checked, so the menus are brought up to date
    // at once.
    self->refresh();
}

} // namespace platform
