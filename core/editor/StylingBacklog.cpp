/*
 * Keeps a sorted list of separate text ranges and edits it as ranges are added, removed or shifted
 * by text changes. Both add and remove build a new list in one pass and swap it in, relying on the
 * old one being in order. replaceCharacters moves the ranges first, then passes them through add,
 * which restores the gaps between them. next only reads, so a slice it returns stays owed until
 * remove is called for it.
 */
#include "core/editor/StylingBacklog.hpp"

#include <algorithm>

namespace quillmere {

using platform::Range;

std::int64_t StylingBacklog::length() const {
    std::int64_t total = 0;
    for (const Range& range : ranges_)
        total += range.length;
    return total;
}

void StylingBacklog::add(Range range) {
    if (range.length <= 0)
        return;
    std::int64_t start = range.location;
    std::int64_t end = range.max();
    std::vector<Range> result;
    result.reserve(ranges_.size() + 1);
    bool placed = false;
    for (const Range& owed : ranges_) {
        // Strict comparisons here and below let touching ranges join: with {0, 5} and {10, 5}
        // owed, adding {5, 5} leaves {0, 15}.
        if (owed.max() < start) {
            result.push_back(owed);
        } else if (owed.location > end) {
            if (!placed)
                result.push_back(Range{start, end - start});
            placed = true;
            result.push_back(owed);
        } else { // meets or touches it: joined
            start = std::min(start, owed.location);
            end = std::max(end, owed.max());
        }
    }
    // Still unplaced when no owed range lies wholly beyond the new one, as with an empty list.
    if (!placed)
        result.push_back(Range{start, end - start});
    ranges_ = std::move(result);
}

void StylingBacklog::remove(Range range) {
    if (range.length <= 0)
        return;
    std::vector<Range> result;
    result.reserve(ranges_.size() + 1);
    for (const Range& owed : ranges_) {
        if (owed.max() <= range.location || owed.location >= range.max()) {
            result.push_back(owed);
            continue;
        }
        // Both ends can survive: removing {3, 4} from {0, 10} leaves {0, 3} and {7, 3}.
        if (owed.location < range.location)
            result.push_back(Range{owed.location, range.location - owed.location});
        if (owed.max() > range.max())
            result.push_back(Range{range.max(), owed.max() - range.max()});
    }
    ranges_ = std::move(result);
}

void StylingBacklog::replaceCharacters(Range replaced, std::int64_t insertedLength) {
    const std::int64_t delta = insertedLength - replaced.length;
    const std::int64_t insertedEnd = replaced.location + insertedLength;
    std::vector<Range> moved;
    moved.reserve(ranges_.size());
    for (const Range& owed : ranges_) {
        if (owed.max() < replaced.location) {
            moved.push_back(owed);
        } else if (owed.location > replaced.max()) {
            moved.push_back(Range{owed.location + delta, owed.length});
        } else {
            const std::int64_t start = std::min(owed.location, replaced.location);
            // A stretch deleted whole with nothing inserted gets length 0 here, and add then drops
            // it.
            const std::int64_t end = owed.max() > replaced.max() ? owed.max() + delta : insertedEnd;
            moved.push_back(Range{start, end - start});
        }
    }
    ranges_.clear();
    for (const Range& range : moved) // joins stretches that the edit made touch
        add(range);
}

std::optional<Range> StylingBacklog::next(std::int64_t location, std::int64_t length) const {
    if (ranges_.empty())
        return std::nullopt;
    // Ranges are in order, so the first that ends after the location is the nearest.
    auto found = std::find_if(ranges_.begin(), ranges_.end(),
                              [&](const Range& owed) { return owed.max() > location; });
    if (found == ranges_.end()) // none after it: from the start again
        return Range{ranges_.front().location,
                     std::min(ranges_.front().length, std::max<std::int64_t>(length, 1))};
    Range range = *found;
    if (range.location < location) {
        range.length = range.max() - location;
        range.location = location;
    }
    // At least one unit, so a caller removing each slice always advances.
    range.length = std::min(range.length, std::max<std::int64_t>(length, 1));
    return range;
}

} // namespace quillmere
