// The stretches of styling owed: joining, removing, following character edits, and the next
// slice to style.

#include "core/editor/StylingBacklog.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using platform::Range;
using quillmere::StylingBacklog;

namespace {

// The stretches as "location+length ..." for readable failures.
std::string dump(const StylingBacklog& backlog) {
    std::string result;
    for (const Range& range : backlog.ranges())
        result += (result.empty() ? "" : " ") + std::to_string(range.location) + "+" +
                  std::to_string(range.length);
    return result;
}

StylingBacklog owing(const std::vector<Range>& ranges) {
    StylingBacklog backlog;
    for (const Range& range : ranges)
        backlog.add(range);
    return backlog;
}

TEST(StylingBacklogTest, AddAndRemove) {
    struct Case {
        std::vector<Range> added;
        Range removed;
        std::string afterAdding;
        std::string afterRemoving;
    };
    const std::vector<Case> cases = {
        {{{0, 10}}, {3, 4}, "0+10", "0+3 7+3"},
        {{{20, 5}, {0, 5}}, {0, 5}, "0+5 20+5", "20+5"},
        {{{0, 5}, {5, 5}}, {8, 10}, "0+10", "0+8"},        // touching stretches join
        {{{0, 5}, {10, 5}, {4, 7}}, {0, 100}, "0+15", ""}, // one that meets both joins all
        {{{3, 0}}, {0, 1}, "", ""},                        // nothing owed for an empty range
        {{{10, 5}}, {0, 10}, "10+5", "10+5"},
    };
    for (const Case& c : cases) {
        StylingBacklog backlog = owing(c.added);
        EXPECT_EQ(dump(backlog), c.afterAdding);
        backlog.remove(c.removed);
        EXPECT_EQ(dump(backlog), c.afterRemoving);
    }
}

TEST(StylingBacklogTest, StretchesFollowCharacterEdits) {
    struct Case {
        std::vector<Range> owed;
        Range replaced;
        std::int64_t inserted;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{{10, 10}}, {0, 0}, 3, "13+10"},      // before: moved
        {{{10, 10}}, {30, 5}, 0, "10+10"},     // after: stays
        {{{10, 10}}, {12, 2}, 5, "10+13"},     // inside: grows
        {{{10, 10}}, {20, 0}, 4, "10+14"},     // at its end: takes the insertion in
        {{{10, 10}}, {5, 10}, 2, "5+7"},       // its start deleted with text before it
        {{{10, 10}}, {15, 10}, 1, "10+6"},     // its end deleted with text after it
        {{{10, 10}}, {5, 20}, 0, ""},          // deleted whole
        {{{0, 5}, {10, 5}}, {4, 7}, 0, "0+8"}, // the edit joins two stretches
        {{{0, 5}, {10, 5}, {30, 5}}, {20, 2}, 6, "0+5 10+5 34+5"},
    };
    for (const Case& c : cases) {
        StylingBacklog backlog = owing(c.owed);
        backlog.replaceCharacters(c.replaced, c.inserted);
        EXPECT_EQ(dump(backlog), c.expected) << "replacing " << c.replaced.location << "+"
                                             << c.replaced.length << " by " << c.inserted;
    }
}

TEST(StylingBacklogTest, NextSliceGoesOnFromALocationAndWrapsAround) {
    const StylingBacklog backlog = owing({{0, 10}, {40, 100}});
    struct Case {
        std::int64_t location;
        std::int64_t length;
        Range expected;
    };
    const std::vector<Case> cases = {
        {0, 50, {0, 10}},   {5, 50, {5, 5}},    {10, 50, {40, 50}},
        {60, 50, {60, 50}}, {140, 50, {0, 10}}, {200, 3, {0, 3}},
    };
    for (const Case& c : cases) {
        const std::optional<Range> next = backlog.next(c.location, c.length);
        ASSERT_TRUE(next);
        EXPECT_EQ(*next, c.expected) << "from " << c.location;
    }
    EXPECT_EQ(StylingBacklog().next(0, 10), std::nullopt);
    EXPECT_EQ(backlog.length(), 110);
}

} // namespace
