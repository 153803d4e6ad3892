#pragma once

#include "platform/foundation/Range.hpp"
#include "platform/text/AttributeDictionary.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

// The attribute runs of a text of length() UTF-16 units: consecutive non-empty runs that cover
// the text exactly, each with its dictionary. Neighbouring runs with equal dictionaries are
// merged wherever an edit touches them, so runs are usually maximal.
//
// The runs are (start offset, dictionary) pairs in one array with a gap of unused slots at the
// place of the last edit (a gap buffer of runs). Runs before the gap keep their start as an
// offset from the text's start, runs after it as an offset from the text's end; so an edit that
// changes the length moves no start at all, only the gap (a copy of the runs between the last
// edit and this one), and typing at one place costs the same in a short and in a long text.
// Finding the run of an offset is a binary search.
class AttributeRuns {
public:
    AttributeRuns() = default;
    AttributeRuns(const AttributeRuns&) = default;
    AttributeRuns& operator=(const AttributeRuns&) = default;
    // A moved-from run list is empty, matching the moved-from (empty) string beside it.
    AttributeRuns(AttributeRuns&& other) noexcept
        : runs_(std::move(other.runs_)), gapBegin_(std::exchange(other.gapBegin_, 0)),
          gapCount_(std::exchange(other.gapCount_, 0)), length_(std::exchange(other.length_, 0)) {
        other.runs_.clear();
    }
    AttributeRuns& operator=(AttributeRuns&& other) noexcept {
        runs_ = std::move(other.runs_);
        gapBegin_ = std::exchange(other.gapBegin_, 0);
        gapCount_ = std::exchange(other.gapCount_, 0);
        length_ = std::exchange(other.length_, 0);
        other.runs_.clear();
        return *this;
    }

    std::int64_t length() const { return length_; }
    std::size_t count() const { return runs_.size() - gapCount_; }

    // Index of the run holding offset (0 <= offset < length()).
    std::size_t indexAt(std::int64_t offset) const;
    Range rangeOf(std::size_t index) const;
    const AttributeDictionary& attributesOf(std::size_t index) const {
        return slot(index).attributes;
    }

    // The attributes that text inserted over range (replacing it) takes: those of its first
    // character, else of the character before, else of the character after, else none.
    const AttributeDictionary& attributesForReplacing(Range range) const;

    // Replaces the units of range with newLength units carrying attributes.
    void replace(Range range, std::int64_t newLength, const AttributeDictionary& attributes);
    // Replaces the units of range with the runs of other (whose length is what is inserted).
    void replace(Range range, const AttributeRuns& other, Range otherRange);

    // Gives every run inside range the dictionary change(old dictionary); runs that had the same
    // dictionary before keep sharing one afterwards.
    template <class Change> void modify(Range range, Change&& change) {
        if (range.empty())
            return;
        const std::size_t first = splitAt(range.location);
        const std::size_t last = splitAt(range.max());
        // Recent (old, new) pairs: runs that shared a dictionary share its replacement. A range
        // holds few distinct dictionaries, and eight pairs searched in order cost less than a map.
        constexpr std::size_t memoSize = 8;
        std::pair<AttributeDictionary, AttributeDictionary> memo[memoSize];
        std::size_t memoCount = 0;
        for (std::size_t i = first; i < last; ++i) {
            std::size_t m = 0;
            AttributeDictionary& attributes = slot(i).attributes;
            while (m < memoCount && !memo[m].first.isIdenticalTo(attributes))
                ++m;
            if (m == memoCount) {
                m = memoCount < memoSize ? memoCount++ : (i % memoSize);
                memo[m] = {attributes, change(static_cast<const AttributeDictionary&>(attributes))};
            }
            attributes = memo[m].second;
        }
        mergeRuns(first == 0 ? 0 : first - 1, last + 1);
    }

    // Appends length units carrying attributes at the end.
    void append(std::int64_t length, const AttributeDictionary& attributes);
    // Room for count runs without growing the arrays again.
    void reserve(std::size_t count);

    // Checks the invariants; for tests.
    bool isValid() const;

private:
    // Makes a run start at offset (0 <= offset <= length()) and returns its index (count()
    // when offset is the end).
    std::size_t splitAt(std::int64_t offset);
    // Merges runs with equal dictionaries among runs begin ... end - 1 (indexes clamped).
    void mergeRuns(std::size_t begin, std::size_t end);
    // Moves the gap to index, then adds delta to the length: the runs from index on move by
    // delta, those before it stay.
    void grow(std::size_t from, std::int64_t delta);
    // A new run at index starting at offset start (in the text as it is then).
    void insertRun(std::size_t index, std::int64_t start, AttributeDictionary attributes);
    // Makes the runs those of other inside otherRange (this being empty), moved to start at 0.
    void copyRuns(const AttributeRuns& other, Range otherRange);
    // Removes runs first ... last - 1.
    void eraseRuns(std::size_t first, std::size_t last);
    // Makes the gap begin at index (0 <= index <= count()).
    void moveGap(std::size_t index);
    // Makes the gap hold at least room slots.
    void openGap(std::size_t room);

    struct Run {
        // Before the gap: the UTF-16 offset of the run's first unit; after it: that offset
        // minus length_ (negative).
        std::int64_t start = 0;
        AttributeDictionary attributes;
    };

    const Run& slot(std::size_t index) const {
        return runs_[index < gapBegin_ ? index : index + gapCount_];
    }
    Run& slot(std::size_t index) { return runs_[index < gapBegin_ ? index : index + gapCount_]; }
    std::int64_t startOf(std::size_t index) const {
        return index < gapBegin_ ? runs_[index].start : runs_[index + gapCount_].start + length_;
    }

    std::vector<Run> runs_; // runs and gap slots; logical starts strictly increasing, first 0
    std::size_t gapBegin_ =
        0; // slot index where the gap begins (= logical index of the run after it)
    std::size_t gapCount_ = 0; // unused slots, holding empty dictionaries
    std::int64_t length_ = 0;  // UTF-16 units covered
};

} // namespace platform
