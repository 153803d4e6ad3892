/*
 * Builds menu items, plain or as separators, and keeps their indentation in range.
 */
#include "platform/app/MenuItem.hpp"

#include "platform/app/Menu.hpp"

#include <algorithm>

namespace platform {

MenuItem::MenuItem(std::string title, std::string action, std::string keyEquivalent)
    : title_(std::move(title)), action_(std::move(action)),
      keyEquivalent_(std::move(keyEquivalent)) {}

std::shared_ptr<MenuItem> MenuItem::make(std::string title, std::string action,
                                         std::string keyEquivalent) {
    return std::make_shared<MenuItem>(std::move(title), std::move(action),
                                      std::move(keyEquivalent));
}

std::shared_ptr<MenuItem> MenuItem::separatorItem() {
    auto item = make({});
    item->isSeparator_ = true;
    // Menu's validation skips separators, so this stays false unless someone sets it.
    item->enabled_ = false;
    return item;
}

// Out-of-range levels are moved to the nearest end: 20 becomes 15 and -3 becomes 0.
void MenuItem::setIndentationLevel(int level) { indentationLevel_ = std::clamp(level, 0, 15); }

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu) { submenu_ = std::move(submenu); }

} // namespace platform
