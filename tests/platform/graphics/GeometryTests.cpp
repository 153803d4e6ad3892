/*
 * Checks the arithmetic of Rect: union, intersection, edges, containment, insets, offsets and
 * rounding. The two tests built on RectPairCase run every pair in both orders, so a result may not
 * depend on which rectangle is the receiver. Throughout, a null rectangle is kept apart from one
 * that merely has no area, since the latter still has a position.
 */
#include "platform/graphics/Geometry.hpp"

#include <gtest/gtest.h>

using platform::Point;
using platform::Rect;

namespace {

struct RectPairCase {
    const char* name;
    Rect a;
    Rect b;
    Rect expected;
};

} // namespace

TEST(Geometry, UnionTreatsOnlyNullAsNothing) {
    const RectPairCase cases[] = {
        {"disjoint", Rect(0, 0, 10, 10), Rect(20, 30, 5, 5), Rect(0, 0, 25, 35)},
        {"null left", Rect::null(), Rect(1, 2, 3, 4), Rect(1, 2, 3, 4)},
        {"null right", Rect(1, 2, 3, 4), Rect::null(), Rect(1, 2, 3, 4)},
        {"both null", Rect::null(), Rect::null(), Rect::null()},
        // An empty rectangle still counts with its position.
        {"empty counts", Rect(0, 0, 10, 10), Rect(50, 50, 0, 0), Rect(0, 0, 50, 50)},
        {"negative size", Rect(10, 10, -10, -10), Rect(0, 0, 1, 1), Rect(0, 0, 10, 10)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.unionWith(c.b), c.expected) << c.name;
        EXPECT_EQ(c.b.unionWith(c.a), c.expected) << c.name;
    }
}

TEST(Geometry, IntersectionIsNullWhenApart) {
    // Only a gap gives null. In "touching edge" the shared x range runs from max(0, 10) to min(10,
    // 15), so the width is 0 but the position and the height of 5 remain.
    const RectPairCase cases[] = {
        {"overlap", Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5)},
        {"inside", Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), Rect(2, 3, 4, 5)},
        {"apart", Rect(0, 0, 10, 10), Rect(20, 0, 5, 5), Rect::null()},
        {"touching edge", Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), Rect(10, 0, 0, 5)},
        {"with null", Rect(0, 0, 10, 10), Rect::null(), Rect::null()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.intersection(c.b), c.expected) << c.name;
        EXPECT_EQ(c.b.intersection(c.a), c.expected) << c.name;
    }
    // Stricter than intersection(): a shared edge is not enough, there must be common area, such
    // as the unit square at (9, 9) below.
    EXPECT_FALSE(Rect(0, 0, 10, 10).intersects(Rect(10, 0, 5, 5)));
    EXPECT_TRUE(Rect(0, 0, 10, 10).intersects(Rect(9, 9, 5, 5)));
}

TEST(Geometry, EdgesInFlippedCoordinates) {
    const Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.minY(), 20); // top
    EXPECT_EQ(r.maxY(), 60); // bottom
    EXPECT_EQ(r.midX(), 25);
    EXPECT_TRUE(r.contains(Point{10, 20}));
    EXPECT_FALSE(r.contains(Point{40, 30})); // right edge is outside
    EXPECT_FALSE(r.contains(Point{15, 60})); // bottom edge is outside
    // A rectangle contains itself, although points on its right and bottom edges are outside.
    EXPECT_TRUE(r.contains(Rect(10, 20, 30, 40)));
    EXPECT_TRUE(Rect::null().isEmpty());
    EXPECT_TRUE(Rect(5, 5, 0, 10).isEmpty());
    EXPECT_FALSE(Rect(5, 5, 0, 10).isNull());
}

TEST(Geometry, InsetOffsetAndIntegral) {
    // The amount comes off both sides: 14 - 2 × 0.75 = 12.5. These fractions are exact in binary,
    // so exact comparison works.
    EXPECT_EQ(Rect(0, 0, 14, 14).insetBy(0.75, 0.75), Rect(0.75, 0.75, 12.5, 12.5));
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(-2, 1), Rect(-2, 1, 14, 8));
    // 4 - 2 × 3 is negative, and an inset that leaves less than nothing gives null.
    EXPECT_TRUE(Rect(0, 0, 4, 4).insetBy(3, 0).isNull());
    EXPECT_EQ(Rect(1, 2, 3, 4).offsetBy(10, -2), Rect(11, 0, 3, 4));
    // Edges round outwards: y runs from 1.25 to 3.75, which becomes 1 to 4, hence the height of 3.
    EXPECT_EQ(Rect(0.5, 1.25, 10, 2.5).integral(), Rect(0, 1, 11, 3));
    // The order is top, left, bottom, right: the width is 10 - 2 - 4 and the height 10 - 1 - 3.
    EXPECT_EQ(Rect(0, 0, 10, 10).inset({1, 2, 3, 4}), Rect(2, 1, 4, 6));
    EXPECT_TRUE(Rect::null().offsetBy(1, 1).isNull());
}
