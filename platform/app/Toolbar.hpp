#pragma once

#include "platform/app/ToolbarItem.hpp"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class Toolbar;

// Makes the items of a toolbar: which identifiers it shows at first and which it allows, and a
// new item for an identifier (null for one it does not know).
class ToolbarDelegate {
public:
    virtual ~ToolbarDelegate() = default;
    virtual std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar& toolbar) = 0;
    virtual std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar& toolbar) = 0;
    virtual std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar& toolbar,
                                                                      const std::string& identifier,
                                                                      bool willBeInserted) = 0;
};

// The items of a window's title bar, made by the delegate from its default identifiers the
// first time they are asked for. Made with std::make_shared.
class Toolbar : public std::enable_shared_from_this<Toolbar> {
public:
    enum class DisplayMode { standard = 0, iconAndLabel = 1, iconOnly = 2, labelOnly = 3 };

    explicit Toolbar(std::string identifier) : identifier_(std::move(identifier)) {}
    ~Toolbar();

    const std::string& identifier() const { return identifier_; }
    std::shared_ptr<ToolbarDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly (the window controller owns the window, which owns the toolbar). A new
    // delegate makes the items again.
    void setDelegate(std::weak_ptr<ToolbarDelegate> delegate);
    DisplayMode displayMode() const { return displayMode_; }
    void setDisplayMode(DisplayMode mode) { displayMode_ = mode; }

    // The items in order, made on first use.
    const std::vector<std::shared_ptr<ToolbarItem>>& items();
    // Drops the items (the toolbar lets go of them) so that the next items() makes them anew.
    void removeAllItems();

private:
    std::string identifier_;
    std::weak_ptr<ToolbarDelegate> delegate_;
    DisplayMode displayMode_ = DisplayMode::standard;
    std::vector<std::shared_ptr<ToolbarItem>> items_;
    bool madeItems_ = false;
};

} // namespace platform
