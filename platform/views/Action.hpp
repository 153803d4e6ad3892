#pragma once

#include <string_view>

// Actions travel by name ("toggleReadMode:") from a sender to a target or along the responder
// chain. The names keep the trailing colon of the platform's selectors so that a menu item, a
// toolbar item and a key binding that mean the same command carry the same string.

namespace platform {

// Anything that can send an action: a menu item, a toolbar item, a control. Receivers look at
// the concrete sender with dynamic_cast (a heading item's tag, a scroller's hit part), so the
// class only needs to be polymorphic.
class ActionSender {
public:
    virtual ~ActionSender() = default;
};

// The on/off/mixed state of a checkable item; the values are the platform's.
enum class ControlState { mixed = -1, off = 0, on = 1 };

// What a responder sees of a menu item while validating it: the action it sends, its tag, and
// its state, which a validator may set (a check mark beside the current mode). The application
// layer's menu item implements this; validation answers whether the item is enabled.
class ValidatedMenuItem {
public:
    virtual ~ValidatedMenuItem() = default;
    virtual std::string_view action() const = 0;
    virtual int tag() const = 0;
    virtual ControlState state() const = 0;
    virtual void setState(ControlState state) = 0;
};

} // namespace platform
