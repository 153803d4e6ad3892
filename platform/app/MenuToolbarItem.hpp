#pragma once

#include "platform/app/Menu.hpp"
#include "platform/app/ToolbarItem.hpp"

namespace platform {

// A toolbar button that opens a menu (a GtkMenuButton in the GTK host). The menu's delegate,
// if any, rebuilds it before it opens.
class MenuToolbarItem : public ToolbarItem {
public:
    using ToolbarItem::ToolbarItem;

    const std::shared_ptr<Menu>& menu() const { return menu_; }
    void setMenu(std::shared_ptr<Menu> menu) { menu_ = std::move(menu); }
    // Whether a small arrow beside the image says that a menu opens.
    bool showsIndicator() const { return showsIndicator_; }
    void setShowsIndicator(bool shows) { showsIndicator_ = shows; }

private:
    std::shared_ptr<Menu> menu_;
    bool showsIndicator_ = true;
};

} // namespace platform
