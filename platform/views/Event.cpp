/*
 * Builds input events as values: each factory fills the fields its kind of event uses and leaves
 * the rest at their defaults, and the with... methods then change one field in place. The held
 * mouse buttons are kept apart from the events, in one shared bit set, so they tell the latest
 * reported state, not the state when a given event was made.
 */
#include "platform/views/Event.hpp"

namespace platform {

namespace {
// Main-thread state like every view; the host updates it from its button events.
unsigned pressedButtons = 0;
} // namespace

Event Event::mouse(EventType type, Point locationInWindow, int clickCount, ModifierFlags modifiers,
                   double timestamp) {
    Event e;
    e.type_ = type;
    e.location_ = locationInWindow;
    e.clickCount_ = clickCount;
    e.modifiers_ = modifiers;
    e.timestamp_ = timestamp;
    return e;
}

Event Event::key(EventType type, std::u16string characters, Key key, ModifierFlags modifiers,
                 double timestamp) {
    Event e;
    e.type_ = type;
    // Copied before the next line moves the string away. Both texts are equal until
    // withCharactersIgnoringModifiers replaces this one.
    e.charactersIgnoring_ = characters;
    e.characters_ = std::move(characters);
    e.key_ = key;
    e.modifiers_ = modifiers;
    e.timestamp_ = timestamp;
    return e;
}

Event Event::scrollWheel(Point locationInWindow, double deltaX, double deltaY,
                         bool hasPreciseScrollingDeltas, EventPhase phase, EventPhase momentumPhase,
                         ModifierFlags modifiers, double timestamp) {
    Event e;
    e.type_ = EventType::scrollWheel;
    e.location_ = locationInWindow;
    e.deltaX_ = deltaX;
    e.deltaY_ = deltaY;
    e.precise_ = hasPreciseScrollingDeltas;
    e.phase_ = phase;
    e.momentumPhase_ = momentumPhase;
    e.modifiers_ = modifiers;
    e.timestamp_ = timestamp;
    return e;
}

Event& Event::withCharactersIgnoringModifiers(std::u16string characters) {
    // Changes this event and returns a reference to it, so calls can be chained.
    charactersIgnoring_ = std::move(characters);
    return *this;
}

Event& Event::withLocation(Point locationInWindow) {
    location_ = locationInWindow;
    return *this;
}

Event& Event::withType(EventType type) {
    type_ = type;
    return *this;
}

unsigned Event::pressedMouseButtons() { return pressedButtons; }

void Event::setPressedMouseButtons(unsigned buttons) { pressedButtons = buttons; }

} // namespace platform
