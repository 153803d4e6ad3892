#include "platform/text/AttributeRuns.hpp"

#include <algorithm>
#include <cassert>

namespace platform {

std::size_t AttributeRuns::indexAt(std::int64_t offset) const {
    assert(offset >= 0 && offset < length_);
    auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

Range AttributeRuns::rangeOf(std::size_t index) const {
    const std::int64_t end = index + 1 < starts_.size() ? starts_[index + 1] : length_;
    return {starts_[index], end - starts_[index]};
}

const AttributeDictionary& AttributeRuns::attributesForReplacing(Range range) const {
    static const AttributeDictionary none;
    if (length_ == 0)
        return none;
    if (range.length > 0 && range.location < length_)
        return attributes_[indexAt(range.location)];
    if (range.location > 0)
        return attributes_[indexAt(std::min(range.location, length_) - 1)];
    return attributes_[0];
}

void AttributeRuns::shiftStarts(std::size_t from, std::int64_t delta) {
    if (delta == 0)
        return;
    for (std::size_t i = from; i < starts_.size(); ++i)
        starts_[i] += delta;
}

std::size_t AttributeRuns::splitAt(std::int64_t offset) {
    if (offset >= length_)
        return starts_.size();
    const std::size_t i = indexAt(offset);
    if (starts_[i] == offset)
        return i;
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(i + 1), offset);
    attributes_.insert(attributes_.begin() + static_cast<std::ptrdiff_t>(i + 1), attributes_[i]);
    return i + 1;
}

void AttributeRuns::mergeRuns(std::size_t begin, std::size_t end) {
    end = std::min(end, starts_.size());
    if (begin + 1 >= end)
        return;
    std::size_t kept = begin; // the run later equal runs join
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (attributes_[i] == attributes_[kept])
            continue;
        ++kept;
        if (kept != i) {
            starts_[kept] = starts_[i];
            attributes_[kept] = std::move(attributes_[i]);
        }
    }
    const auto from = static_cast<std::ptrdiff_t>(kept + 1);
    const auto to = static_cast<std::ptrdiff_t>(end);
    starts_.erase(starts_.begin() + from, starts_.begin() + to);
    attributes_.erase(attributes_.begin() + from, attributes_.begin() + to);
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
        if (attributes_[i].isIdenticalTo(attributes) && run.contains(range) &&
            run.length + delta > 0) {
            shiftStarts(i + 1, delta);
            length_ += delta;
            return;
        }
    }

    const std::size_t first = splitAt(range.location);
    const std::size_t last = splitAt(range.max());
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(first),
                  starts_.begin() + static_cast<std::ptrdiff_t>(last));
    attributes_.erase(attributes_.begin() + static_cast<std::ptrdiff_t>(first),
                      attributes_.begin() + static_cast<std::ptrdiff_t>(last));
    shiftStarts(first, delta);
    length_ += delta;
    if (newLength > 0) {
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(first), range.location);
        attributes_.insert(attributes_.begin() + static_cast<std::ptrdiff_t>(first), attributes);
    }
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
    std::vector<std::int64_t> starts;
    std::vector<AttributeDictionary> attributes;
    for (std::size_t i = other.indexAt(otherRange.location);
         i < other.count() && other.starts_[i] < otherRange.max(); ++i) {
        const std::int64_t start = std::max(other.starts_[i], otherRange.location);
        starts.push_back(start - otherRange.location + range.location);
        attributes.push_back(other.attributes_[i]);
    }

    const std::size_t at = splitAt(range.location);
    shiftStarts(at, otherRange.length);
    length_ += otherRange.length;
    const auto pos = static_cast<std::ptrdiff_t>(at);
    starts_.insert(starts_.begin() + pos, starts.begin(), starts.end());
    attributes_.insert(attributes_.begin() + pos, attributes.begin(), attributes.end());
    const std::size_t after = at + starts.size();
    mergeRuns(after == 0 ? 0 : after - 1, after + 1); // the seam after the insertion
    mergeRuns(at == 0 ? 0 : at - 1, at + 1);          // the seam before it
}

void AttributeRuns::append(std::int64_t length, const AttributeDictionary& attributes) {
    if (length <= 0)
        return;
    if (starts_.empty() || !(attributes_.back() == attributes)) {
        starts_.push_back(length_);
        attributes_.push_back(attributes);
    }
    length_ += length;
}

void AttributeRuns::reserve(std::size_t count) {
    starts_.reserve(count);
    attributes_.reserve(count);
}

bool AttributeRuns::isValid() const {
    if (starts_.size() != attributes_.size())
        return false;
    if (length_ == 0)
        return starts_.empty();
    if (starts_.empty() || starts_[0] != 0)
        return false;
    for (std::size_t i = 1; i < starts_.size(); ++i)
        if (starts_[i] <= starts_[i - 1] || starts_[i] >= length_)
            return false;
    return true;
}

} // namespace platform
