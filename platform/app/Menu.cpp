/*
 * Keeps an ordered list of shared items, each with a plain pointer back to its menu, and decides
 * which of them can act. Opening a menu runs update, which lets the delegate rebuild the list and
 * then validates each item against its target or the responder chain. A shortcut goes through
 * performKeyEquivalent, which searches submenus too and validates the matching item before
 * performing it. Changes to the list raise generation_.
 */
#include "platform/app/Menu.hpp"

#include "platform/views/Responder.hpp"

#include <cstdio>

namespace platform {

Menu::Menu(std::string title) : title_(std::move(title)) {}

// Items are shared and may outlive the menu, so their plain back pointers are cleared.
Menu::~Menu() {
    for (const auto& item : items_)
        item->setMenu(nullptr);
}

std::shared_ptr<MenuItem> Menu::itemAtIndex(int index) const {
    if (index < 0 || index >= numberOfItems())
        return nullptr;
    return items_[std::size_t(index)];
}

void Menu::addItem(std::shared_ptr<MenuItem> item) { insertItem(std::move(item), numberOfItems()); }

void Menu::insertItem(std::shared_ptr<MenuItem> item, int index) {
    // index may equal the number of items, which appends.
    if (!item || index < 0 || index > numberOfItems()) {
        std::fprintf(stderr, "Menu::insertItem: index %d out of 0...%d\n", index, numberOfItems());
        return;
    }
    if (Menu* old = item->menu())
        std::fprintf(stderr, "Menu::insertItem: the item is already in menu \"%s\"\n",
                     old->title().c_str());
    // Set before the insertion, because item is null once it has been moved from.
    item->setMenu(this);
    items_.insert(items_.begin() + index, std::move(item));
    ++generation_;
}

void Menu::removeItemAtIndex(int index) {
    if (index < 0 || index >= numberOfItems())
        return;
    items_[std::size_t(index)]->setMenu(nullptr);
    items_.erase(items_.begin() + index);
    ++generation_;
}

void Menu::removeAllItems() {
    for (const auto& item : items_)
        item->setMenu(nullptr);
    items_.clear();
    ++generation_;
}

// Looks at this menu's own items, not at submenus. Items without an action are skipped, so a
// search for an empty action gives -1.
int Menu::indexOfItemWithAction(std::string_view action) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!items_[i]->action().empty() && items_[i]->action() == action)
            return int(i);
    return -1;
}

void Menu::validateItem(MenuItem& item, const std::shared_ptr<Responder>& chainStart) {
    if (item.isSeparatorItem() || item.action().empty())
        return;
    std::shared_ptr<Responder> receiver = item.target();
    // A living target that does not respond disables the item; the chain is not tried in its
    // place. A target that has gone away counts as none, and the chain is asked.
    if (receiver && !receiver->respondsToAction(item.action()))
        receiver = nullptr;
    if (!item.target() && chainStart)
        receiver = chainStart->targetForAction(item.action());
    item.setEnabled(receiver && receiver->validateMenuItem(item));
}

void Menu::update(const std::shared_ptr<Responder>& chainStart) {
    // Holds the menu alive while the delegate and the validators run, as they may drop its last
    // owner.
    std::shared_ptr<Menu> self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->menuNeedsUpdate(*this);
    if (!autoenablesItems_)
        return;
    // Walks a copy, since a validator may change items_.
    for (const auto& item : std::vector(items_))
        validateItem(*item, chainStart);
}

bool Menu::performItem(MenuItem& item, const std::shared_ptr<Responder>& chainStart) {
    if (item.action().empty())
        return false;
    if (auto target = item.target())
        return target->performAction(item.action(), &item);
    return chainStart && chainStart->tryToPerform(item.action(), &item);
}

bool Menu::performKeyEquivalent(std::string_view key, KeyModifiers modifiers,
                                const std::shared_ptr<Responder>& chainStart) {
    std::shared_ptr<Menu> self = shared_from_this();
    for (const auto& item : std::vector(items_)) {
        if (item->submenu()) {
            if (item->submenu()->performKeyEquivalent(key, modifiers, chainStart))
                return true;
            // An item with a submenu is not matched itself, even if it has a key equivalent.
            continue;
        }
        if (item->keyEquivalent().empty() || item->keyEquivalent() != key ||
            item->keyEquivalentModifierMask() != modifiers)
            continue;
        // The shortcut is checked as if the menu opened: a disabled command does not fire.
        if (autoenablesItems_)
            validateItem(*item, chainStart);
        // The search of this menu stops at the first match, even a disabled one. A parent menu
        // sees only false and goes on with its next item.
        if (!item->isEnabled())
            return false;
        performItem(*item, chainStart);
        return true;
    }
    return false;
}

} // namespace platform
