#include "platform/gtk/ViewWidget.hpp"

#include <gtest/gtest.h>

#include <utility>

using platform::Rect;
using platform::ViewWidget;

namespace {

// A frame hands GTK the strips a drawing touched anew and keeps the others: a strip left out
// would show stale pixels, one too many costs a repaint.
TEST(ViewWidgetStrips, ADrawingRenewsExactlyTheStripsItTouches) {
    static_assert(ViewWidget::stripHeight == 32, "the cases count in strips of 32 rows");
    struct Case {
        Rect drawn;
        int scale;
        std::pair<int, int> strips;
    };
    const Case cases[] = {
        {Rect(0, 0, 100, 10), 1, {0, 1}},
        {Rect(0, 31, 100, 2), 1, {0, 2}},     // across a boundary
        {Rect(0, 32, 100, 32), 1, {1, 2}},    // exactly one strip
        {Rect(0, 40.5, 10, 0.25), 1, {1, 2}}, // a fraction of a row
        {Rect(0, 16, 100, 1), 2, {1, 2}},     // device pixels at scale 2
        {Rect(0, 15.5, 100, 1), 2, {0, 2}},
        {Rect(0, -5, 100, 10), 1, {0, 1}}, // clipped at the top
        {Rect(0, 0, 0, 0), 1, {0, 0}},
        {Rect::null(), 1, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewWidget::stripsTouched(c.drawn, c.scale), c.strips)
            << c.drawn.minY() << " to " << c.drawn.maxY() << " at scale " << c.scale;
}

} // namespace
