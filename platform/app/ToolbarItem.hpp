#pragma once

#include "platform/graphics/Image.hpp"
#include "platform/views/Action.hpp"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class Responder;
class Toolbar;

// One item of a toolbar: an identifier, the texts around it, an image, and the action it sends
// to its target. The toolbar makes the two spaces itself; a delegate makes every other item.
// Made with std::make_shared.
class ToolbarItem : public ActionSender, public std::enable_shared_from_this<ToolbarItem> {
public:
    // Identifiers of the spaces the toolbar makes by itself.
    static constexpr const char* flexibleSpaceIdentifier = "NSToolbarFlexibleSpaceItem";
    static constexpr const char* spaceIdentifier = "NSToolbarSpaceItem";

    explicit ToolbarItem(std::string identifier) : identifier_(std::move(identifier)) {}

    const std::string& itemIdentifier() const { return identifier_; }
    bool isFlexibleSpace() const { return identifier_ == flexibleSpaceIdentifier; }
    bool isSpace() const { return identifier_ == spaceIdentifier; }

    const std::string& label() const { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }
    const std::string& paletteLabel() const { return paletteLabel_; }
    void setPaletteLabel(std::string label) { paletteLabel_ = std::move(label); }
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string toolTip) { toolTip_ = std::move(toolTip); }
    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image) { image_ = std::move(image); }
    // Accessibility description of the image.
    const std::string& imageDescription() const { return imageDescription_; }
    void setImageDescription(std::string text) { imageDescription_ = std::move(text); }

    std::shared_ptr<Responder> target() const { return target_.lock(); }
    void setTarget(std::weak_ptr<Responder> target) { target_ = std::move(target); }
    const std::string& action() const { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // The toolbar holding the item (null before it is inserted).
    Toolbar* toolbar() const { return toolbar_; }
    void setToolbar(Toolbar* toolbar) { toolbar_ = toolbar; } // by Toolbar

    // The user clicked the item: sends the action to the target; false when none took it.
    virtual bool activate();

    virtual ~ToolbarItem() = default;

private:
    std::string identifier_;
    std::string label_;
    std::string paletteLabel_;
    std::string toolTip_;
    std::optional<Image> image_;
    std::string imageDescription_;
    std::weak_ptr<Responder> target_;
    std::string action_; // empty: sends nothing
    bool enabled_ = true;
    Toolbar* toolbar_ = nullptr; // non-owning: the toolbar owns its items
};

} // namespace platform
