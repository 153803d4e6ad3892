#include "platform/foundation/TextLines.hpp"

namespace platform {

namespace {

constexpr char16_t lineFeed = u'\n';
constexpr char16_t carriageReturn = u'\r';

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

    std::int64_t last = range.length > 0 ? range.max() - 1 : range.location;
    if (last < size && text[last] == lineFeed && isCRLFAt(text, last - 1))
        return {start, last - 1, last + 1};
    while (last < size && !isTerminator(text[last]))
        ++last;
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

} // namespace platform
