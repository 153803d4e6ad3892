#pragma once

#include "platform/foundation/Range.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// The stretches of the editor's text whose styling is owed: what an analysis found changed but
// was not styled yet, because the change was too long to style in one turn of the run loop. The
// editor styles the visible part at once and the rest in idle slices, and character edits made
// meanwhile move the stretches with the text. A plain value; main thread.
class StylingBacklog {
public:
    bool isEmpty() const { return ranges_.empty(); }
    // UTF-16 units owed in all.
    std::int64_t length() const;
    // In text order, disjoint and not touching; none is empty.
    const std::vector<platform::Range>& ranges() const { return ranges_; }

    void clear() { ranges_.clear(); }
    // Owes `range` too (an empty range adds nothing).
    void add(platform::Range range);
    // Owes `range` no longer.
    void remove(platform::Range range);
    // Follows a character edit that replaced `replaced` (in offsets of the text before it) by
    // `insertedLength` units: stretches after it move by the change in length, and a stretch
    // that meets or touches it grows to take in the inserted characters.
    void replaceCharacters(platform::Range replaced, std::int64_t insertedLength);
    // The part of the first stretch that ends after `location`, or of the first stretch when
    // none does, cut to at most `length` units (at least one); nothing when nothing is owed.
    std::optional<platform::Range> next(std::int64_t location, std::int64_t length) const;

private:
    std::vector<platform::Range> ranges_; // see ranges()
};

} // namespace quillmere
