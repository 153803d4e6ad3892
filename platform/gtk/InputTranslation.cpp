/*
 * Translates GDK key values and state bits into the platform's own events and flags. A key event
 * is put together from three lookups: the key's role, the text it types and the modifier flags.
 * Mouse buttons are decoded separately from the same kind of state word. Nothing is remembered
 * between calls.
 */
#include "platform/gtk/InputTranslation.hpp"

#include <gdk/gdk.h>

namespace platform {

namespace {

// Keypad keys share the role of their main-block twins. ISO_Left_Tab is what Shift+Tab usually
// sends, so it must count as tab too; the shift flag tells the two apart. Key::none means no
// special role, and the caller then looks at the text.
Key keyFromKeyval(unsigned keyval) {
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return Key::enter;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
        return Key::tab;
    case GDK_KEY_BackSpace:
        return Key::backspace;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        return Key::deleteForward;
    case GDK_KEY_Escape:
        return Key::escape;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        return Key::left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        return Key::right;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        return Key::up;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        return Key::down;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        return Key::home;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        return Key::end;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        return Key::pageUp;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        return Key::pageDown;
    default:
        return Key::none;
    }
}

// The UTF-16 text of one key value ("" for keys that type nothing).
std::u16string textOfKeyval(unsigned keyval) {
    const gunichar c = gdk_keyval_to_unicode(keyval);
    // Zero means no character. Control codes and DEL are not text either, with tab as the one
    // exception.
    if (c == 0 || (c < 0x20 && c != '\t') || c == 0x7f) {
        return {};
    }
    std::u16string text;
    // Characters beyond the 16-bit range need a surrogate pair: U+1F600 leaves 0xF600 after the
    // subtraction, giving 0xD83D and 0xDE00.
    if (c >= 0x10000) {
        text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        text.push_back(static_cast<char16_t>(c));
    }
    return text;
}

} // namespace

ModifierFlags modifierFlagsFromGdk(unsigned state) {
    ModifierFlags flags = ModifierFlags::none;
    if (state & GDK_SHIFT_MASK)
        flags = flags | ModifierFlags::shift;
    if (state & GDK_LOCK_MASK)
        flags = flags | ModifierFlags::capsLock;
    if (state & GDK_CONTROL_MASK)
        flags = flags | ModifierFlags::control;
    if (state & GDK_ALT_MASK)
        flags = flags | ModifierFlags::option;
    if (state & (GDK_SUPER_MASK | GDK_META_MASK))
        flags = flags | ModifierFlags::command;
    return flags;
}

unsigned pressedButtonsFromGdk(unsigned state) {
    // GDK numbers the middle button 2 and the right one 3, while the result uses 1 for left, 2 for
    // right and 4 for middle. Left and right together give 3.
    return ((state & GDK_BUTTON1_MASK) ? 1u : 0u) | ((state & GDK_BUTTON3_MASK) ? 2u : 0u) |
           ((state & GDK_BUTTON2_MASK) ? 4u : 0u);
}

Event keyEventFromGdk(EventType type, unsigned keyval, unsigned state, double timestamp) {
    const ModifierFlags modifiers = modifierFlagsFromGdk(state);
    Key key = keyFromKeyval(keyval);
    // Lower-cased, and kept even while Control is held, so a shortcut still has a letter to match.
    std::u16string unmodified = textOfKeyval(gdk_keyval_to_lower(keyval));
    std::u16string typed;
    // Alt is not in this mask, so text typed with it goes through.
    if (!(state & (GDK_CONTROL_MASK | GDK_SUPER_MASK | GDK_META_MASK))) {
        typed = key == Key::none ? textOfKeyval(keyval) : std::u16string();
    }
    // Must follow the choice of typed text, which tests for Key::none. A key with neither role nor
    // text, such as Shift alone, stays none.
    if (key == Key::none && !unmodified.empty()) {
        key = Key::character;
    }
    Event event = Event::key(type, std::move(typed), key, modifiers, timestamp);
    event.withCharactersIgnoringModifiers(std::move(unmodified));
    return event;
}

} // namespace platform
