/*
 * Builds the toolbar's items lazily through its delegate and keeps their back pointers in step. A
 * new delegate only empties the list; the next items() call fills it again.
 */
#include "platform/app/Toolbar.hpp"

namespace platform {

Toolbar::~Toolbar() {
    // Items are shared and may outlive the toolbar, so their raw back pointers are cleared.
    for (const auto& item : items_)
        item->setToolbar(nullptr);
}

void Toolbar::setDelegate(std::weak_ptr<ToolbarDelegate> delegate) {
    delegate_ = std::move(delegate);
    removeAllItems();
}

void Toolbar::removeAllItems() {
    for (const auto& item : items_)
        item->setToolbar(nullptr);
    items_.clear();
    madeItems_ = false;
}

const std::vector<std::shared_ptr<ToolbarItem>>& Toolbar::items() {
    if (madeItems_)
        return items_;
    std::shared_ptr<ToolbarDelegate> delegate = delegate_.lock();
    if (!delegate)
        return items_;
    // Set before the delegate is called, so that a nested items() call returns the list so far
    // instead of recursing.
    madeItems_ = true;
    for (const std::string& identifier : delegate->toolbarDefaultItemIdentifiers(*this)) {
        std::shared_ptr<ToolbarItem> item;
        if (identifier == ToolbarItem::flexibleSpaceIdentifier ||
            identifier == ToolbarItem::spaceIdentifier)
            item = std::make_shared<ToolbarItem>(identifier);
        else
            item = delegate->toolbarItemForItemIdentifier(*this, identifier, true);
        if (!item)
            continue; // an identifier the delegate does not know shows nothing
        item->setToolbar(this);
        items_.push_back(std::move(item));
    }
    return items_;
}

} // namespace platform
