#include "platform/text/AttributeRuns.hpp"

#include <algorithm>
#include <cassert>

namespace platform {

std::size_t AttributeRuns::indexAt(std::int64_t offset) const {
    assert(offset >= 0 && offset < length_);
    auto it = std::upper_bound(runs_.begin(), runs_.end(), offset,
                               [](std::int64_t at, const Run& run) { return at < run.start; });
    return static_cast<std::size_t>(it - runs_.begin()) - 1;
}

Range AttributeRuns::rangeOf(std::size_t index) const {
    const std::int64_t start = runs_[index].start;
    const std::int64_t end = index + 1 < runs_.size() ? runs_[index + 1].start : length_;
    return {start, end - start};
}

const AttributeDictionary& AttributeRuns::attributesForReplacing(Range range) const {
    static const AttributeDictionary none;
    if (length_ == 0)
        return none;
    if (range.length > 0 && range.location < length_)
        return runs_[indexAt(range.location)].attributes;
    if (range.location > 0)
        return runs_[indexAt(std::min(range.location, length_) - 1)].attributes;
    return runs_[0].attributes;
}

void AttributeRuns::shiftStarts(std::size_t from, std::int64_t delta) {
    if (delta == 0)
        return;
    for (std::size_t i = from; i < runs_.size(); ++i)
        runs_[i].start += delta;
}

std::size_t AttributeRuns::splitAt(std::int64_t offset) {
    if (offset >= length_)
        return runs_.size();
    const std::size_t i = indexAt(offset);
    if (runs_[i].start == offset)
        return i;
    Run second{offset, runs_[i].attributes}; // copied before the insertion moves the runs
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(second));
    return i + 1;
}

void AttributeRuns::mergeRuns(std::size_t begin, std::size_t end) {
    end = std::min(end, runs_.size());
    if (begin + 1 >= end)
        return;
    std::size_t kept = begin; // the run later equal runs join
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (runs_[i].attributes == runs_[kept].attributes)
            continue;
        ++kept;
        if (kept != i)
            runs_[kept] = std::move(runs_[i]);
    }
    const auto from = static_cast<std::ptrdiff_t>(kept + 1);
    const auto to = static_cast<std::ptrdiff_t>(end);
    runs_.erase(runs_.begin() + from, runs_.begin() + to);
}

void AttributeRuns::replace(Range range, std::int64_t newLength,
                            const AttributeDictionary& attributes) {
    assert(range.location >= 0 && range.max() <= length_ && newLength >= 0);
    const std::int64_t delta = newLength - range.length;

    // Typing and deleting inside one run of the same attributes: the run only changes length.
    if (length_ > 0) {
        const std::size_t i =
            indexAt(range.empty() ? std::max<std::int64_t>(range.location - 1, 0) : range.location);
        const Range run = rangeOf(i);
        if (runs_[i].attributes.isIdenticalTo(attributes) && run.contains(range) &&
            run.length + delta > 0) {
            shiftStarts(i + 1, delta);
            length_ += delta;
            return;
        }
    }

    const std::size_t first = splitAt(range.location);
    const std::size_t last = splitAt(range.max());
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first),
                runs_.begin() + static_cast<std::ptrdiff_t>(last));
    shiftStarts(first, delta);
    length_ += delta;
    if (newLength > 0)
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first),
                     Run{range.location, attributes});
    mergeRuns(first == 0 ? 0 : first - 1, first + 2);
}

void AttributeRuns::replace(Range range, const AttributeRuns& other, Range otherRange) {
    assert(range.location >= 0 && range.max() <= length_);
    assert(otherRange.location >= 0 && otherRange.max() <= other.length_);
    if (otherRange.empty()) {
        replace(range, 0, AttributeDictionary());
        return;
    }
    replace(range, 0, AttributeDictionary());

    // The runs of other inside otherRange, moved to start at range.location.
    std::vector<Run> runs;
    for (std::size_t i = other.indexAt(otherRange.location);
         i < other.count() && other.runs_[i].start < otherRange.max(); ++i) {
        const std::int64_t start = std::max(other.runs_[i].start, otherRange.location);
        runs.push_back(
            Run{start - otherRange.location + range.location, other.runs_[i].attributes});
    }

    const std::size_t at = splitAt(range.location);
    shiftStarts(at, otherRange.length);
    length_ += otherRange.length;
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(at),
                 std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
    const std::size_t after = at + runs.size();
    mergeRuns(after == 0 ? 0 : after - 1, after + 1); // the seam after the insertion
    mergeRuns(at == 0 ? 0 : at - 1, at + 1);          // the seam before it
}

void AttributeRuns::append(std::int64_t length, const AttributeDictionary& attributes) {
    if (length <= 0)
        return;
    if (runs_.empty() || !(runs_.back().attributes == attributes))
        runs_.push_back(Run{length_, attributes});
    length_ += length;
}

void AttributeRuns::reserve(std::size_t count) { runs_.reserve(count); }

bool AttributeRuns::isValid() const {
    if (length_ == 0)
        return runs_.empty();
    if (runs_.empty() || runs_[0].start != 0)
        return false;
    for (std::size_t i = 1; i < runs_.size(); ++i)
        if (runs_[i].start <= runs_[i - 1].start || runs_[i].start >= length_)
            return false;
    return true;
}

} // namespace platform
