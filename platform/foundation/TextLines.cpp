/*
 * Finds line and paragraph ranges in UTF-16 text by scanning outward from a clamped range. Line
 * and paragraph queries share one scanner and differ only in the terminator test handed to it; the
 * range forms then reduce the three offsets to a location and a length. The bounded paragraph
 * query runs the same scan on a window cut around the range and shifts the answer back. Nothing is
 * stored between calls.
 */
#include "platform/foundation/TextLines.hpp"

namespace platform {

namespace {

constexpr char16_t lineFeed = u'\n';
constexpr char16_t carriageReturn = u'\r';

// The location is clamped first, since the room left for the length depends on it: in a text of 10
// units {8, 5} becomes {8, 2}, and {20, 3} becomes {10, 0}.
Range clamped(std::u16string_view text, Range range) {
    const auto size = static_cast<std::int64_t>(text.size());
    const std::int64_t location = std::clamp<std::int64_t>(range.location, 0, size);
    const std::int64_t length = std::clamp<std::int64_t>(range.length, 0, size - location);
    return {location, length};
}

bool isCRLFAt(std::u16string_view text, std::int64_t crIndex) {
    return crIndex >= 0 && crIndex + 1 < static_cast<std::int64_t>(text.size()) &&
           text[crIndex] == carriageReturn && text[crIndex + 1] == lineFeed;
}

// For "a\r\nb" and the empty range at 2, between CR and LF, start steps back to 1 and then to 0,
// and the result is {0, 1, 3}.
template <typename IsTerminator>
LineBounds boundsOf(std::u16string_view text, Range range, IsTerminator isTerminator) {
    range = clamped(text, range);
    const auto size = static_cast<std::int64_t>(text.size());

    // A position between CR and LF lies inside that terminator: its line is the CR's.
    std::int64_t start = range.location;
    if (isCRLFAt(text, start - 1))
        --start;
    while (start > 0 && !isTerminator(text[start - 1]))
        --start;

    // The last unit inside the range decides the last line, so a range ending just after a
    // terminator does not pull in the following line.
    std::int64_t last = range.length > 0 ? range.max() - 1 : range.location;
    // The forward scan would stop at this LF and count the CR as contents, so the pair is answered
    // here.
    if (last < size && text[last] == lineFeed && isCRLFAt(text, last - 1))
        return {start, last - 1, last + 1};
    while (last < size && !isTerminator(text[last]))
        ++last;
    // The text ended without a terminator, so contentsEnd and end coincide.
    if (last == size)
        return {start, size, size};
    return {start, last, isCRLFAt(text, last) ? last + 2 : last + 1};
}

} // namespace

bool isLineTerminator(char16_t unit) {
    return unit == lineFeed || unit == carriageReturn || unit == u'\u0085' || unit == u'\u2028' ||
           unit == u'\u2029';
}

bool isParagraphTerminator(char16_t unit) {
    return unit == lineFeed || unit == carriageReturn || unit == u'\u2029';
}

bool isNewlineCharacter(char16_t unit) {
    return isLineTerminator(unit) || unit == u'\v' || unit == u'\f';
}

LineBounds lineBounds(std::u16string_view text, Range range) {
    return boundsOf(text, range, [](char16_t unit) { return isLineTerminator(unit); });
}

LineBounds paragraphBounds(std::u16string_view text, Range range) {
    return boundsOf(text, range, [](char16_t unit) { return isParagraphTerminator(unit); });
}

Range lineRange(std::u16string_view text, Range range) {
    const LineBounds bounds = lineBounds(text, range);
    return {bounds.start, bounds.end - bounds.start};
}

Range paragraphRange(std::u16string_view text, Range range) {
    const LineBounds bounds = paragraphBounds(text, range);
    return {bounds.start, bounds.end - bounds.start};
}

Range paragraphRangeWithin(std::u16string_view text, Range range, std::int64_t reach) {
    const auto size = std::int64_t(text.size());
    const std::int64_t location = std::clamp<std::int64_t>(range.location, 0, size);
    // The end is clamped to no less than location, which keeps the inner range's length from going
    // negative.
    const std::int64_t max = std::clamp<std::int64_t>(range.max(), location, size);
    std::int64_t start = std::max<std::int64_t>(0, location - std::max<std::int64_t>(reach, 0));
    std::int64_t end = std::min(size, max + std::max<std::int64_t>(reach, 0));
    auto isHigh = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    auto isLow = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    // A low surrogate at the cut whose high half lies outside is dropped, so the window shrinks
    // and never exceeds reach.
    if (start > 0 && start < location && isLow(text[std::size_t(start)]) &&
        isHigh(text[std::size_t(start - 1)]))
        ++start;
    if (end < size && end > max && isLow(text[std::size_t(end)]) &&
        isHigh(text[std::size_t(end - 1)]))
        --end;
    const std::u16string_view window = text.substr(std::size_t(start), std::size_t(end - start));
    // With location 50, max 55 and reach 10 in a long text, the window is 40 to 65 and the range
    // inside it {10, 5}; adding start restores text offsets.
    const Range inside = paragraphRange(window, Range{location - start, max - location});
    return {inside.location + start, inside.length};
}

} // namespace platform
