#include "platform/text/AttributeRuns.hpp"

#include <algorithm>
#include <cassert>

namespace platform {

namespace {

// Slots a gap grows by at least: a few edits' worth, and an eighth of the runs so that growing
// (which moves the runs after the gap) is rare in a long text.
constexpr std::size_t minimumGap = 8;

} // namespace

std::size_t AttributeRuns::indexAt(std::int64_t offset) const {
    assert(offset >= 0 && offset < length_);
    // The last run starting at or before offset.
    std::size_t low = 0;
    std::size_t high = count();
    // Lookups mostly come where the text was last edited, which is where the gap is: the runs
    // around it are tried first, so that in a long text a lookup there reads a few neighbouring
    // slots instead of slots scattered over the whole array.
    constexpr std::size_t nearGap = 32;
    if (high > 4 * nearGap) {
        const std::size_t from = gapBegin_ > nearGap ? gapBegin_ - nearGap : 0;
        const std::size_t to = std::min(high, gapBegin_ + nearGap);
        if (startOf(from) <= offset && (to == high || offset < startOf(to))) {
            low = from;
            high = to;
        }
    }
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (startOf(middle) <= offset)
            low = middle;
        else
            high = middle;
    }
    return low;
}

Range AttributeRuns::rangeOf(std::size_t index) const {
    const std::int64_t start = startOf(index);
    const std::int64_t end = index + 1 < count() ? startOf(index + 1) : length_;
    return {start, end - start};
}

const AttributeDictionary& AttributeRuns::attributesForReplacing(Range range) const {
    static const AttributeDictionary none;
    if (length_ == 0)
        return none;
    if (range.length > 0 && range.location < length_)
        return attributesOf(indexAt(range.location));
    if (range.location > 0)
        return attributesOf(indexAt(std::min(range.location, length_) - 1));
    return attributesOf(0);
}

void AttributeRuns::moveGap(std::size_t index) {
    assert(index <= count());
    // Runs crossing the gap change the end their start is counted from.
    while (gapBegin_ > index) {
        --gapBegin_;
        Run& from = runs_[gapBegin_];
        Run& to = runs_[gapBegin_ + gapCount_];
        to.start = from.start - length_;
        if (gapCount_ > 0)
            to.attributes = std::exchange(from.attributes, AttributeDictionary());
    }
    while (gapBegin_ < index) {
        Run& from = runs_[gapBegin_ + gapCount_];
        Run& to = runs_[gapBegin_];
        to.start = from.start + length_;
        if (gapCount_ > 0)
            to.attributes = std::exchange(from.attributes, AttributeDictionary());
        ++gapBegin_;
    }
}

void AttributeRuns::openGap(std::size_t room) {
    if (gapCount_ >= room)
        return;
    const std::size_t added = std::max({room - gapCount_, minimumGap, count() / 8});
    runs_.insert(runs_.begin() + std::ptrdiff_t(gapBegin_ + gapCount_), added, Run{});
    gapCount_ += added;
}

void AttributeRuns::grow(std::size_t from, std::int64_t delta) {
    if (delta == 0)
        return;
    moveGap(from);
    length_ += delta;
}

void AttributeRuns::insertRun(std::size_t index, std::int64_t start,
                              AttributeDictionary attributes) {
    moveGap(index);
    if (gapCount_ == 0 && gapBegin_ == runs_.size()) {
        // At the end without a gap (a text built by appending): the array grows by itself.
        runs_.push_back(Run{start, std::move(attributes)});
        ++gapBegin_;
        return;
    }
    openGap(1);
    runs_[gapBegin_] = Run{start, std::move(attributes)};
    ++gapBegin_;
    --gapCount_;
}

void AttributeRuns::eraseRuns(std::size_t first, std::size_t last) {
    if (first >= last)
        return;
    moveGap(first);
    // The erased runs follow the gap: they join it, giving up their dictionaries.
    for (std::size_t i = 0; i < last - first; ++i)
        runs_[gapBegin_ + gapCount_ + i] = Run{};
    gapCount_ += last - first;
}

std::size_t AttributeRuns::splitAt(std::int64_t offset) {
    if (offset >= length_)
        return count();
    const std::size_t i = indexAt(offset);
    if (startOf(i) == offset)
        return i;
    insertRun(i + 1, offset, attributesOf(i)); // a copy, made before any slot moves
    return i + 1;
}

void AttributeRuns::mergeRuns(std::size_t begin, std::size_t end) {
    end = std::min(end, count());
    if (begin + 1 >= end)
        return;
    // With the gap before them the runs are stored side by side, starts counted alike.
    moveGap(begin);
    Run* runs = runs_.data() + gapBegin_ + gapCount_ - begin; // runs[i]: logical run i
    std::size_t kept = begin;                                 // the run later equal runs join
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (runs[i].attributes == runs[kept].attributes)
            continue;
        ++kept;
        if (kept != i)
            runs[kept] = std::move(runs[i]);
    }
    eraseRuns(kept + 1, end);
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
        if (attributesOf(i).isIdenticalTo(attributes) && run.contains(range) &&
            run.length + delta > 0) {
            grow(i + 1, delta);
            return;
        }
    }

    const std::size_t first = splitAt(range.location);
    const std::size_t last = splitAt(range.max());
    eraseRuns(first, last);
    grow(first, delta);
    if (newLength > 0)
        insertRun(first, range.location, attributes);
    mergeRuns(first == 0 ? 0 : first - 1, first + 2);
}

void AttributeRuns::replace(Range range, const AttributeRuns& other, Range otherRange) {
    assert(range.location >= 0 && range.max() <= length_);
    assert(otherRange.location >= 0 && otherRange.max() <= other.length_);
    if (length_ == 0 && !otherRange.empty()) {
        copyRuns(other, otherRange);
        return;
    }
    replace(range, 0, AttributeDictionary());
    if (otherRange.empty())
        return;

    const std::size_t at = splitAt(range.location);
    const std::size_t firstOther = other.indexAt(otherRange.location);
    std::size_t lastOther = firstOther;
    while (lastOther < other.count() && other.startOf(lastOther) < otherRange.max())
        ++lastOther;
    grow(at, otherRange.length);
    moveGap(at);
    openGap(lastOther - firstOther);
    // The runs of other inside otherRange, moved to start at range.location.
    for (std::size_t i = firstOther; i < lastOther; ++i) {
        const std::int64_t start = std::max(other.startOf(i), otherRange.location);
        insertRun(at + (i - firstOther), start - otherRange.location + range.location,
                  other.attributesOf(i));
    }
    const std::size_t after = at + (lastOther - firstOther);
    mergeRuns(after == 0 ? 0 : after - 1, after + 1); // the seam after the insertion
    mergeRuns(at == 0 ? 0 : at - 1, at + 1);          // the seam before it
}

void AttributeRuns::copyRuns(const AttributeRuns& other, Range otherRange) {
    const std::size_t first = other.indexAt(otherRange.location);
    std::size_t last = first;
    while (last < other.count() && other.startOf(last) < otherRange.max())
        ++last;
    // Side by side without a gap, as a text built by appending has them: each run is written
    // once, where opening a gap first would write every slot twice.
    runs_.clear();
    runs_.reserve(last - first);
    for (std::size_t i = first; i < last; ++i)
        runs_.push_back(Run{std::max(other.startOf(i), otherRange.location) - otherRange.location,
                            other.attributesOf(i)});
    gapBegin_ = runs_.size();
    gapCount_ = 0;
    length_ = otherRange.length;
}

void AttributeRuns::append(std::int64_t length, const AttributeDictionary& attributes) {
    if (length <= 0)
        return;
    if (gapCount_ == 0 && gapBegin_ == runs_.size()) {
        // No gap (a text being built): a plain array, every start counted from the text's start.
        if (runs_.empty() || !(runs_.back().attributes == attributes)) {
            runs_.push_back(Run{length_, attributes});
            gapBegin_ = runs_.size();
        }
        length_ += length;
        return;
    }
    if (count() == 0 || !(attributesOf(count() - 1) == attributes))
        insertRun(count(), length_, attributes);
    grow(count(), length);
}

void AttributeRuns::reserve(std::size_t runCount) {
    if (runCount <= count())
        return;
    // Capacity only: the slots are written when runs arrive, so an estimate that is too high
    // costs address space, not the time of filling slots no run takes.
    runs_.reserve(runs_.size() + (runCount - count()));
}

bool AttributeRuns::isValid() const {
    if (gapBegin_ > count() || runs_.size() < gapCount_)
        return false;
    if (length_ == 0)
        return count() == 0;
    if (count() == 0 || startOf(0) != 0)
        return false;
    for (std::size_t i = 1; i < count(); ++i)
        if (startOf(i) <= startOf(i - 1) || startOf(i) >= length_)
            return false;
    return true;
}

} // namespace platform
