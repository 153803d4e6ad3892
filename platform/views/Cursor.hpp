#pragma once

#include <string_view>

namespace platform {

// The pointer shapes the views ask for. The host maps them to the desktop's cursor names.
enum class Cursor {
    arrow,
    iBeam,
    pointingHand,
};

// The cursor's name in the desktop's cursor theme (the CSS cursor names GTK takes).
constexpr std::string_view cursorThemeName(Cursor cursor) {
    switch (cursor) {
    case Cursor::iBeam:
        return "text";
    case Cursor::pointingHand:
        return "pointer";
    case Cursor::arrow:
        break;
    }
    return "default";
}

} // namespace platform
