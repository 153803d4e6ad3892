#include "platform/foundation/Range.hpp"

#include <gtest/gtest.h>

using platform::Range;

TEST(Range, IntersectionAndUnion) {
    struct Case {
        Range a, b, intersection, unionOfBoth;
    };
    const Case cases[] = {
        {{2, 5}, {4, 10}, {4, 3}, {2, 12}}, // overlapping
        {{4, 10}, {2, 5}, {4, 3}, {2, 12}}, // the same, arguments swapped
        {{0, 10}, {3, 2}, {3, 2}, {0, 10}}, // one inside the other
        {{0, 3}, {3, 4}, {3, 0}, {0, 7}},   // touching: empty at the meeting point
        {{0, 2}, {5, 1}, {0, 0}, {0, 6}},   // apart: the union covers the gap
        {{5, 0}, {2, 6}, {5, 0}, {2, 6}},   // an empty range inside another
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::intersectionRange(c.a, c.b), c.intersection) << c.a << ' ' << c.b;
        EXPECT_EQ(platform::unionRange(c.a, c.b), c.unionOfBoth) << c.a << ' ' << c.b;
    }
}

TEST(Range, ContainsIndexesBeforeItsMax) {
    const Range r{3, 2};
    EXPECT_EQ(r.max(), 5);
    EXPECT_FALSE(r.contains(2));
    EXPECT_TRUE(r.contains(3));
    EXPECT_TRUE(r.contains(4));
    EXPECT_FALSE(r.contains(5));
    EXPECT_FALSE(Range(3, 0).contains(3));
    EXPECT_TRUE(r.contains(Range(3, 2)));
    EXPECT_TRUE(r.contains(Range(5, 0)));
    EXPECT_FALSE(r.contains(Range(4, 2)));
}
