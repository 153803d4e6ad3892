#pragma once

#include "platform/views/Event.hpp"

namespace platform {

// The modifier flags of a GDK modifier state (GdkModifierType bits).
ModifierFlags modifierFlagsFromGdk(unsigned state);

// The mouse buttons held in a GDK modifier state, as Event::pressedMouseButtons() counts them.
unsigned pressedButtonsFromGdk(unsigned state);

// A key press or release from its GDK key value and modifier state: the key's role, the text
// it types (none while Control or Super is held, which make shortcuts, not text) and the text
// it would type without modifiers.
Event keyEventFromGdk(EventType type, unsigned keyval, unsigned state, double timestamp);

} // namespace platform
