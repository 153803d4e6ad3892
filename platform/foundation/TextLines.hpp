#pragma once

#include "platform/foundation/Range.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace platform {

// Ends a line for the line queries below: LF, CR (alone or as CR LF), NEL, LINE SEPARATOR and
// PARAGRAPH SEPARATOR. VT and FF are ordinary characters here.
bool isLineTerminator(char16_t unit);

// Ends a paragraph: LF, CR (alone or as CR LF) and PARAGRAPH SEPARATOR. A LINE SEPARATOR breaks a
// line inside a paragraph.
bool isParagraphTerminator(char16_t unit);

// The newline characters of Unicode: the line terminators above, and VT and FF, which Unicode
// counts as mandatory breaks but the line queries here read as ordinary characters. The front
// matter's lines end at them; the editor's list prefixes leave them out and its indenting takes
// a line of them alone as empty.
bool isNewlineCharacter(char16_t unit);

// Where the line (or lines) around a range start and end, all UTF-16 offsets.
struct LineBounds {
    std::int64_t start = 0;       // first unit of the first line
    std::int64_t contentsEnd = 0; // end of the last line without its terminator
    std::int64_t end = 0;         // end of the last line with its terminator (CR LF counts whole)
};

// The lines a range touches: from the start of the line holding range.location to the end of the
// line holding the last unit of the range (the unit at the location when the range is empty).
// A position between the CR and the LF of a CR LF belongs to the line that pair ends. The range
// is clamped into the text first, so any input gives an answer.
LineBounds lineBounds(std::u16string_view text, Range range);

// The same with paragraph terminators only.
LineBounds paragraphBounds(std::u16string_view text, Range range);

// Whole lines, terminators included, that the range touches.
Range lineRange(std::u16string_view text, Range range);

// Whole paragraphs, terminators included, that the range touches.
Range paragraphRange(std::u16string_view text, Range range);

// The paragraphs the range touches, cut to at most `reach` units before the range and after it,
// never inside a surrogate pair: what is shown of the text around the caret where only its
// neighbourhood matters (an input method looks at the words beside the caret), without scanning
// or copying a paragraph of megabytes.
Range paragraphRangeWithin(std::u16string_view text, Range range, std::int64_t reach);

// Calls body(line, enclosing) for each line that starts inside the lines of `range`, in order:
// `line` without its terminator, `enclosing` with it. Enclosing ranges are contiguous and cover
// lineRange(text, range) exactly; a text ending in a terminator has no empty line reported after
// it. body may return false to stop early (any other return type is ignored).
template <typename Body> void enumerateLines(std::u16string_view text, Range range, Body&& body) {
    const Range lines = lineRange(text, range);
    std::int64_t position = lines.location;
    while (position < lines.max()) {
        const LineBounds bounds = lineBounds(text, Range{position, 0});
        const std::int64_t end = std::min(bounds.end, lines.max());
        const Range line{position, std::min(bounds.contentsEnd, end) - position};
        const Range enclosing{position, end - position};
        if constexpr (std::is_same_v<decltype(body(line, enclosing)), bool>) {
            if (!body(line, enclosing))
                return;
        } else {
            body(line, enclosing);
        }
        position = end;
    }
}

} // namespace platform
