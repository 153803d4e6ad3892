/*
 * Checks how GDK key values, modifier masks and button masks become the platform's own key events
 * and flags. One test runs a table of keys through keyEventFromGdk; the other gives the same mixed
 * mask to the modifier and the button translation, so each has to ignore the other's bits.
 */
#include "platform/gtk/InputTranslation.hpp"

#include <gtest/gtest.h>

#include <gdk/gdk.h>

using platform::Event;
using platform::EventType;
using platform::Key;
using platform::ModifierFlags;

TEST(InputTranslation, KeysTypeTheirTextUnlessTheyMakeAShortcut) {
    struct Case {
        unsigned keyval;
        unsigned state;
        Key key;
        std::u16string characters;
        std::u16string ignoringModifiers;
    };
    // Shift changes the typed text only ("A" against "a"), Control empties it but keeps "q" for
    // matching a shortcut, and keys with a Key value of their own carry no text in either form.
    const Case cases[] = {
        {GDK_KEY_a, 0, Key::character, u"a", u"a"},
        {GDK_KEY_A, GDK_SHIFT_MASK, Key::character, u"A", u"a"},
        {GDK_KEY_q, GDK_CONTROL_MASK, Key::character, u"", u"q"},
        {GDK_KEY_eacute, 0, Key::character, u"é", u"é"},
        {0x0101F600, 0, Key::character, u"\U0001F600", u"\U0001F600"}, // a Unicode key value
        {GDK_KEY_Return, 0, Key::enter, u"", u""},
        {GDK_KEY_KP_Enter, 0, Key::enter, u"", u""},
        {GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, Key::tab, u"", u""},
        {GDK_KEY_BackSpace, 0, Key::backspace, u"", u""},
        {GDK_KEY_Page_Down, 0, Key::pageDown, u"", u""},
        {GDK_KEY_Shift_L, GDK_SHIFT_MASK, Key::none, u"", u""},
    };
    for (const Case& c : cases) {
        const Event event = platform::keyEventFromGdk(EventType::keyDown, c.keyval, c.state, 2.5);
        EXPECT_EQ(event.type(), EventType::keyDown) << c.keyval;
        EXPECT_EQ(event.key(), c.key) << c.keyval;
        EXPECT_EQ(event.characters(), c.characters) << c.keyval;
        EXPECT_EQ(event.charactersIgnoringModifiers(), c.ignoringModifiers) << c.keyval;
        EXPECT_DOUBLE_EQ(event.timestamp(), 2.5);
    }
}

TEST(InputTranslation, ModifiersAndButtons) {
    const unsigned state = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK |
                           GDK_LOCK_MASK | GDK_BUTTON1_MASK | GDK_BUTTON3_MASK;
    EXPECT_EQ(platform::modifierFlagsFromGdk(state),
              ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option |
                  ModifierFlags::command | ModifierFlags::capsLock);
    EXPECT_EQ(platform::modifierFlagsFromGdk(0), ModifierFlags::none);
    // The bits do not follow GDK's numbering: button 1 gives 1, button 3 gives 2 and button 2
    // gives 4, so buttons 1 and 3 together make 3.
    EXPECT_EQ(platform::pressedButtonsFromGdk(state), 3u);
    EXPECT_EQ(platform::pressedButtonsFromGdk(GDK_BUTTON2_MASK), 4u);
}
