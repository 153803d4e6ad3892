#pragma once

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <limits>

namespace platform {

// A span of UTF-16 code units in a text: the characters at location ... location + length - 1.
// Offsets are signed so that differences of positions never wrap around; a valid range has
// location >= 0 and length >= 0.
struct Range {
    // Location of a range that was looked for and not found.
    static constexpr std::int64_t notFound = std::numeric_limits<std::int64_t>::max();

    std::int64_t location = 0; // UTF-16 offset of the first unit
    std::int64_t length = 0;   // number of UTF-16 units

    constexpr Range() = default;
    constexpr Range(std::int64_t location, std::int64_t length)
        : location(location), length(length) {}

    // One past the last unit.
    constexpr std::int64_t max() const { return location + length; }
    constexpr bool empty() const { return length == 0; }

    // Whether the unit at index lies inside (an empty range contains nothing).
    constexpr bool contains(std::int64_t index) const { return index >= location && index < max(); }
    // Whether every unit of other lies inside; an empty other counts when its location lies
    // within location ... max().
    constexpr bool contains(Range other) const {
        return other.location >= location && other.max() <= max();
    }

    friend constexpr bool operator==(Range, Range) = default;
};

// The units both ranges share. Ranges that merely touch give the empty range at the point where
// they meet; ranges that do not reach each other give (0, 0).
constexpr Range intersectionRange(Range a, Range b) {
    if (a.max() < b.location || b.max() < a.location)
        return {};
    const std::int64_t location = std::max(a.location, b.location);
    return {location, std::min(a.max(), b.max()) - location};
}

// The smallest range that covers both (and any gap between them).
constexpr Range unionRange(Range a, Range b) {
    const std::int64_t location = std::min(a.location, b.location);
    return {location, std::max(a.max(), b.max()) - location};
}

// Writes "(location, length)"; GoogleTest uses it to print ranges.
std::ostream& operator<<(std::ostream& out, Range range);

} // namespace platform
