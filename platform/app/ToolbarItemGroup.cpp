/*
 * Keeps one selection flag per segment and turns a click into a selection change followed by the
 * group's action. The factory builds the segments and sizes the flags to match, and later calls
 * check their index against those flags. Clicks and code change the selection through the same
 * setters, which bump the generation.
 */
#include "platform/app/ToolbarItemGroup.hpp"

namespace platform {

std::shared_ptr<ToolbarItemGroup>
ToolbarItemGroup::groupWithItemIdentifier(std::string identifier, std::vector<Image> images,
                                          SelectionMode mode, std::vector<std::string> labels,
                                          std::weak_ptr<Responder> target, std::string action) {
    auto group = std::make_shared<ToolbarItemGroup>(identifier);
    group->mode_ = mode;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // With the identifier "view" and two labels, the segments are "view.0" and "view.1".
        // Images beyond the last label are ignored.
        auto segment = std::make_shared<ToolbarItem>(identifier + "." + std::to_string(i));
        segment->setLabel(labels[i]);
        if (i < images.size())
            segment->setImage(images[i]);
        group->subitems_.push_back(std::move(segment));
    }
    group->selected_.assign(group->subitems_.size(), false);
    group->setTarget(std::move(target));
    group->setAction(std::move(action));
    return group;
}

int ToolbarItemGroup::selectedIndex() const {
    for (std::size_t i = 0; i < selected_.size(); ++i)
        if (selected_[i])
            return int(i);
    return -1;
}

void ToolbarItemGroup::setSelectedIndex(int index) {
    // -1 passes and clears every flag, in select-one mode too. The size is cast to int because -1
    // would otherwise be compared as a huge unsigned number.
    if (index < -1 || index >= int(selected_.size()))
        return;
    for (std::size_t i = 0; i < selected_.size(); ++i)
        selected_[i] = int(i) == index;
    ++generation_;
}

bool ToolbarItemGroup::isSelectedAtIndex(int index) const {
    return index >= 0 && index < int(selected_.size()) && selected_[std::size_t(index)];
}

void ToolbarItemGroup::setSelectedAtIndex(int index, bool selected) {
    if (index < 0 || index >= int(selected_.size()))
        return;
    if (mode_ == SelectionMode::selectOne) {
        if (selected)
            setSelectedIndex(index);
        return; // a select-one group never ends up with nothing selected by a deselect
    }
    selected_[std::size_t(index)] = selected;
    ++generation_;
}

bool ToolbarItemGroup::clickSegment(int index) {
    if (index < 0 || index >= int(selected_.size()) || !isEnabled())
        return false;
    switch (mode_) {
    case SelectionMode::selectOne:
        setSelectedIndex(index);
        break;
    case SelectionMode::selectAny:
        setSelectedAtIndex(index, !selected_[std::size_t(index)]);
        break;
    case SelectionMode::momentary:
        // Reported as the selected index while the action runs, then nothing stays selected.
        setSelectedIndex(index);
        // The selection is cleared as soon as this returns, so the receiver must read
        // selectedIndex during the call.
        activate();
        setSelectedIndex(-1);
        return true;
    }
    activate();
    // True means the click was accepted, even if no target took the action.
    return true;
}

} // namespace platform
