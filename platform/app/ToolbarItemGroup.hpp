#pragma once

#include "platform/app/ToolbarItem.hpp"

#include <vector>

namespace platform {

// A row of segments shown as one control: each segment a labelled image. In select-one mode
// exactly one segment is selected at a time (the host shows linked toggle buttons); a click
// selects its segment and sends the group's action, and the receiver reads selectedIndex.
class ToolbarItemGroup : public ToolbarItem {
public:
    enum class SelectionMode { selectOne = 0, selectAny = 1, momentary = 2 };

    using ToolbarItem::ToolbarItem;

    // One segment per label; images pair with labels in order (a missing image leaves its
    // segment with the label alone).
    static std::shared_ptr<ToolbarItemGroup>
    groupWithItemIdentifier(std::string identifier, std::vector<Image> images, SelectionMode mode,
                            std::vector<std::string> labels, std::weak_ptr<Responder> target,
                            std::string action);

    SelectionMode selectionMode() const { return mode_; }
    const std::vector<std::shared_ptr<ToolbarItem>>& subitems() const { return subitems_; }

    // The selected segment; -1: none. Setting it from code sends no action.
    int selectedIndex() const;
    void setSelectedIndex(int index);
    bool isSelectedAtIndex(int index) const;
    void setSelectedAtIndex(int index, bool selected);

    // The user clicked segment index: selects it (select-one), toggles it (select-any) and sends
    // the action. An index out of range does nothing.
    bool clickSegment(int index);

    // Bumped whenever the selection changes, for the host to follow.
    std::uint64_t selectionGeneration() const { return generation_; }

private:
    SelectionMode mode_ = SelectionMode::selectOne;
    std::vector<std::shared_ptr<ToolbarItem>> subitems_;
    std::vector<bool> selected_; // one flag per subitem
    std::uint64_t generation_ = 0;
};

} // namespace platform
