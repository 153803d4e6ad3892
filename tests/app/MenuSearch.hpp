#pragma once
// Finding a menu's item by title, in the menu and its submenus, for tests of the main menu.

#include "platform/app/Menu.hpp"
#include "platform/app/MenuItem.hpp"

#include <memory>
#include <string_view>

namespace quillmere::apptest {

inline std::shared_ptr<platform::MenuItem> findItem(const platform::Menu& menu,
                                                    std::string_view title) {
    for (const auto& item : menu.items()) {
        if (item->title() == title)
            return item;
        if (item->submenu())
            if (auto found = findItem(*item->submenu(), title))
                return found;
    }
    return nullptr;
}

} // namespace quillmere::apptest
