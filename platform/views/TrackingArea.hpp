#pragma once

#include "platform/graphics/Geometry.hpp"

#include <any>
#include <cstdint>
#include <memory>

namespace platform {

class Responder;

// What a tracking area reports and when it is active. Bit values are the platform's, so a
// combination written as a number (mouse moved, active in key window, in visible rect: 0x222)
// means the same here.
enum class TrackingAreaOptions : std::uint32_t {
    none = 0,
    mouseEnteredAndExited = 0x01,
    mouseMoved = 0x02,
    cursorUpdate = 0x04,
    activeWhenFirstResponder = 0x10,
    activeInKeyWindow = 0x20,
    activeInActiveApp = 0x40,
    activeAlways = 0x80,
    assumeInside = 0x100,
    inVisibleRect = 0x200,
    enabledDuringMouseDrag = 0x400,
};
constexpr TrackingAreaOptions operator|(TrackingAreaOptions a, TrackingAreaOptions b) {
    return TrackingAreaOptions(std::uint32_t(a) | std::uint32_t(b));
}
constexpr bool contains(TrackingAreaOptions set, TrackingAreaOptions option) {
    return (std::uint32_t(set) & std::uint32_t(option)) == std::uint32_t(option) &&
           option != TrackingAreaOptions::none;
}

// A region of a view that reports the pointer entering, leaving and moving inside it to its
// owner. The rectangle is in the view's coordinates; with inVisibleRect it is ignored and the
// area always covers the view's visible part, however the view scrolls or resizes.
class TrackingArea {
public:
    TrackingArea(Rect rect, TrackingAreaOptions options, std::weak_ptr<Responder> owner,
                 std::any userInfo = {})
        : rect_(rect), options_(options), owner_(std::move(owner)), userInfo_(std::move(userInfo)) {
    }

    Rect rect() const { return rect_; }
    TrackingAreaOptions options() const { return options_; }
    std::shared_ptr<Responder> owner() const { return owner_.lock(); }
    const std::any& userInfo() const { return userInfo_; }

private:
    Rect rect_;
    TrackingAreaOptions options_;
    std::weak_ptr<Responder> owner_; // the owner usually owns the view, so never strong
    std::any userInfo_;
};

} // namespace platform
