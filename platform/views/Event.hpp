#pragma once

#include "platform/graphics/Geometry.hpp"

#include <cstdint>
#include <string>

namespace platform {

// Modifier keys held during an event, as a bit set. Values are the platform's, so a key
// equivalent stored as a number means the same everywhere.
enum class ModifierFlags : std::uint32_t {
    none = 0,
    capsLock = 1u << 16,
    shift = 1u << 17,
    control = 1u << 18,
    option = 1u << 19,  // Alt on this desktop
    command = 1u << 20, // Super on this desktop; shortcuts use control (see the key bindings)
};
constexpr ModifierFlags operator|(ModifierFlags a, ModifierFlags b) {
    return ModifierFlags(std::uint32_t(a) | std::uint32_t(b));
}
constexpr ModifierFlags operator&(ModifierFlags a, ModifierFlags b) {
    return ModifierFlags(std::uint32_t(a) & std::uint32_t(b));
}
constexpr bool contains(ModifierFlags set, ModifierFlags flag) {
    return flag != ModifierFlags::none && (set & flag) == flag;
}

// The stage of a touchpad gesture or of the momentum that follows it, as a bit set with the
// platform's values. An event carries at most one stage in each of its two phase fields, but
// callers test membership ("contains began or may-begin"), so the type is a set.
enum class EventPhase : std::uint32_t {
    none = 0,
    began = 1,
    stationary = 2,
    changed = 4,
    ended = 8,
    cancelled = 16,
    mayBegin = 32,
};
constexpr EventPhase operator|(EventPhase a, EventPhase b) {
    return EventPhase(std::uint32_t(a) | std::uint32_t(b));
}
constexpr EventPhase operator&(EventPhase a, EventPhase b) {
    return EventPhase(std::uint32_t(a) & std::uint32_t(b));
}
// Whether the set holds any phase of `any` (several may be or-ed together).
constexpr bool containsAny(EventPhase set, EventPhase any) {
    return (std::uint32_t(set) & std::uint32_t(any)) != 0;
}

enum class EventType {
    leftMouseDown,
    leftMouseUp,
    leftMouseDragged,
    rightMouseDown,
    rightMouseUp,
    rightMouseDragged,
    mouseMoved,
    mouseEntered,
    mouseExited,
    keyDown,
    keyUp,
    flagsChanged,
    scrollWheel,
};

// The keys that have a meaning of their own to the views; everything that types a character
// is `character` and carries it in `characters`.
enum class Key {
    none,
    character,
    enter, // Return and keypad Enter
    tab,
    backspace,
    deleteForward,
    escape,
    left,
    right,
    up,
    down,
    home,
    end,
    pageUp,
    pageDown,
};

// One input event, in the window's coordinates (points, flipped, from the top left of the
// content area). A value: the host makes one per input and hands it to Window::sendEvent.
//
// Scroll deltas follow the content: a positive scrollingDeltaY moves the document down, that
// is towards its top (the visible y decreases), as when the wheel turns up. Without precise
// deltas they count lines; the host reports wheelLinesPerNotch lines for each notch of a
// classic wheel. With precise deltas (touchpads) they are points.
class Event {
public:
    // Lines a host reports for one notch of a classic mouse wheel.
    static constexpr double wheelLinesPerNotch = 3;

    static Event mouse(EventType type, Point locationInWindow, int clickCount = 1,
                       ModifierFlags modifiers = ModifierFlags::none, double timestamp = 0);
    static Event key(EventType type, std::u16string characters, Key key,
                     ModifierFlags modifiers = ModifierFlags::none, double timestamp = 0);
    static Event scrollWheel(Point locationInWindow, double deltaX, double deltaY,
                             bool hasPreciseScrollingDeltas, EventPhase phase = EventPhase::none,
                             EventPhase momentumPhase = EventPhase::none,
                             ModifierFlags modifiers = ModifierFlags::none, double timestamp = 0);

    EventType type() const { return type_; }
    Point locationInWindow() const { return location_; }
    ModifierFlags modifierFlags() const { return modifiers_; }
    // Seconds on the clock of the host (only differences mean something).
    double timestamp() const { return timestamp_; }

    // 1 for a single click, 2 for a double click, ...; 0 for events that are not clicks.
    int clickCount() const { return clickCount_; }

    // Text the key types with the modifiers applied (empty for keys that type nothing), the
    // text it would type without them, and the key's role.
    const std::u16string& characters() const { return characters_; }
    const std::u16string& charactersIgnoringModifiers() const { return charactersIgnoring_; }
    Key key() const { return key_; }
    // Whether the key is held and this press comes from auto-repeat.
    bool isARepeat() const { return isARepeat_; }

    double scrollingDeltaX() const { return deltaX_; }
    double scrollingDeltaY() const { return deltaY_; }
    bool hasPreciseScrollingDeltas() const { return precise_; }
    EventPhase phase() const { return phase_; }
    EventPhase momentumPhase() const { return momentumPhase_; }

    // Builders for the fields the factories leave at their defaults.
    Event& withCharactersIgnoringModifiers(std::u16string characters);
    Event& withLocation(Point locationInWindow);
    Event& withType(EventType type);

    // The mouse buttons held now, as a bit set (bit 0 the primary button, bit 1 the secondary,
    // bit 2 the middle one). The host (or Window::sendEvent) keeps it current.
    static unsigned pressedMouseButtons();
    static void setPressedMouseButtons(unsigned buttons);

private:
    Event() = default;

    EventType type_ = EventType::mouseMoved;
    Point location_;
    ModifierFlags modifiers_ = ModifierFlags::none;
    double timestamp_ = 0;
    int clickCount_ = 0;
    std::u16string characters_;
    std::u16string charactersIgnoring_;
    Key key_ = Key::none;
    bool isARepeat_ = false;
    double deltaX_ = 0; // lines or points, see the class comment
    double deltaY_ = 0;
    bool precise_ = false;
    EventPhase phase_ = EventPhase::none;
    EventPhase momentumPhase_ = EventPhase::none;
};

} // namespace platform
