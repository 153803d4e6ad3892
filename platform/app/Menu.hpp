#pragma once

#include "platform/app/MenuItem.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Menu;
class Responder;

// Told before a menu opens, to rebuild its items.
class MenuDelegate {
public:
    virtual ~MenuDelegate() = default;
    virtual void menuNeedsUpdate(Menu& menu) = 0;
};

// A list of menu items, with submenus. Before a menu opens (update) its delegate may rebuild
// it, then every item is validated: an item with an action is enabled when its target, or the
// first responder of the chain that performs the action, validates it (validateMenuItem); an
// item nobody performs is disabled. Items without an action keep their own enabled flag.
// Made with std::make_shared.
class Menu : public std::enable_shared_from_this<Menu> {
public:
    explicit Menu(std::string title = {});
    ~Menu();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
    int numberOfItems() const { return int(items_.size()); }
    std::shared_ptr<MenuItem> itemAtIndex(int index) const;
    void addItem(std::shared_ptr<MenuItem> item);
    // index from 0 to numberOfItems(); out of range is refused (and reported).
    void insertItem(std::shared_ptr<MenuItem> item, int index);
    void removeItemAtIndex(int index);
    void removeAllItems();
    // The index of the first item with that action, or -1.
    int indexOfItemWithAction(std::string_view action) const;

    void setDelegate(std::weak_ptr<MenuDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<MenuDelegate> delegate() const { return delegate_.lock(); }
    bool autoenablesItems() const { return autoenablesItems_; }
    void setAutoenablesItems(bool autoenables) { autoenablesItems_ = autoenables; }

    // Bumped on every change of the item list, so a host rebuilds its copy only when needed.
    std::uint64_t generation() const { return generation_; }

    // Before the menu opens: the delegate's menuNeedsUpdate, then validation from chainStart
    // (the key window's first responder; null: only items with a target validate).
    void update(const std::shared_ptr<Responder>& chainStart);
    // Sends the item's action: to its target, else along the chain; false when nobody took it.
    static bool performItem(MenuItem& item, const std::shared_ptr<Responder>& chainStart);
    // Enables or disables item by validation (see the class comment).
    static void validateItem(MenuItem& item, const std::shared_ptr<Responder>& chainStart);

    // A shortcut: finds the item of this menu or its submenus with the key equivalent, updates
    // its menu, and performs it when enabled. True when an enabled item took the key.
    bool performKeyEquivalent(std::string_view key, KeyModifiers modifiers,
                              const std::shared_ptr<Responder>& chainStart);

private:
    std::string title_;
    std::vector<std::shared_ptr<MenuItem>> items_;
    std::weak_ptr<MenuDelegate> delegate_;
    bool autoenablesItems_ = true;
    std::uint64_t generation_ = 0;
};

} // namespace platform
