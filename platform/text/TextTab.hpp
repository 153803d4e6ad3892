#pragma once

namespace platform {

// Where text at a tab stop lines up.
enum class TextTabAlignment {
    left,   // text starts at the stop
    right,  // text ends at the stop
    center, // text is centred on the stop
};

// A tab stop of a paragraph: an alignment and a location in points from the start of the line
// fragment's text area (after the line fragment padding).
struct TextTab {
    TextTabAlignment alignment = TextTabAlignment::left;
    double location = 0; // points

    friend bool operator==(const TextTab&, const TextTab&) = default;
};

} // namespace platform
