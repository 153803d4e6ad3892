#pragma once

#include "platform/views/Action.hpp"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Menu;
class Responder;

// Modifier keys of a key equivalent. "command" is the program's primary shortcut modifier,
// which the GTK host maps to Control.
enum class KeyModifiers : std::uint8_t {
    none = 0,
    command = 1 << 0,
    shift = 1 << 1,
    option = 1 << 2,
    control = 1 << 3,
};
constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) {
    return KeyModifiers(std::uint8_t(a) | std::uint8_t(b));
}
constexpr bool contains(KeyModifiers set, KeyModifiers flag) {
    return (std::uint8_t(set) & std::uint8_t(flag)) != 0;
}

// One command of a menu: a title, the action it sends (to its target, or along the responder
// chain when it has none), a key equivalent, and what validation decides: enabled and state.
// Made with std::make_shared (make or separatorItem).
class MenuItem : public ValidatedMenuItem, public ActionSender {
public:
    MenuItem(std::string title, std::string action, std::string keyEquivalent);
    static std::shared_ptr<MenuItem> make(std::string title, std::string action = {},
                                          std::string keyEquivalent = {});
    static std::shared_ptr<MenuItem> separatorItem();

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::string_view action() const override { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }
    // The receiver of the action; none: the responder chain. Held weakly.
    std::shared_ptr<Responder> target() const { return target_.lock(); }
    void setTarget(std::weak_ptr<Responder> target) { target_ = std::move(target); }

    // A single character ("r", "S" for Shift-S is written "s" with shift) or empty.
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
    KeyModifiers keyEquivalentModifierMask() const { return modifiers_; }
    void setKeyEquivalentModifierMask(KeyModifiers mask) { modifiers_ = mask; }

    int tag() const override { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    ControlState state() const override { return state_; }
    // Giving an item a state, even off, makes it checkable: a validator that sets the state of
    // a mode command marks that command as one with a check mark.
    void setState(ControlState state) override {
        state_ = state;
        hasState_ = true;
    }
    // Whether the item has a place for a check mark (a check box in a desktop menu): it was
    // made checkable explicitly, or it was ever given a state. Other items never show one, so
    // a command whose name merely starts with "toggle" (Bold) stays a plain command.
    bool isCheckable() const { return checkable_ || hasState_; }
    void setCheckable(bool checkable) { checkable_ = checkable; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Steps of indentation, 0 to 15.
    int indentationLevel() const { return indentationLevel_; }
    void setIndentationLevel(int level);
    // A symbol name for the item's image; empty: none.
    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string name) { imageName_ = std::move(name); }
    bool isSeparatorItem() const { return isSeparator_; }
    bool hasSubmenu() const { return submenu_ != nullptr; }
    const std::shared_ptr<Menu>& submenu() const { return submenu_; }
    void setSubmenu(std::shared_ptr<Menu> submenu);
    const std::any& representedObject() const { return representedObject_; }
    void setRepresentedObject(std::any object) { representedObject_ = std::move(object); }

    // The menu that holds the item (null when it is in none).
    Menu* menu() const { return menu_; }
    void setMenu(Menu* menu) { menu_ = menu; } // by Menu

private:
    std::string title_;
    std::string action_; // empty: sends nothing
    std::weak_ptr<Responder> target_;
    std::string keyEquivalent_;
    KeyModifiers modifiers_ = KeyModifiers::command;
    int tag_ = 0;
    ControlState state_ = ControlState::off;
    bool hasState_ = false;  // setState was called at least once
    bool checkable_ = false; // set explicitly
    bool enabled_ = true;
    int indentationLevel_ = 0; // 0...15
    std::string imageName_;
    bool isSeparator_ = false;
    std::shared_ptr<Menu> submenu_;
    std::any representedObject_;
    Menu* menu_ = nullptr; // non-owning: the menu owns its items
};

} // namespace platform
