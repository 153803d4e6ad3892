/*
 * Paints rectangles into small in-memory cairo images and reads back the alpha of chosen pixels.
 * An untouched pixel has alpha 0 and an opaque fill gives 255, so each check tells whether the
 * shape covers that point.
 */
#include "platform/graphics/Drawing.hpp"

#include "platform/graphics/GraphicsHandles.hpp"

#include <gtest/gtest.h>

using platform::Appearance;
using platform::Color;
using platform::Rect;

namespace {

// Works for CAIRO_FORMAT_ARGB32 only, where a pixel is a native 32-bit word with alpha in the top
// 8 bits. The flush completes pending drawing before the memory is read. The stride is in bytes,
// so the row is found before the cast to 32-bit pixels.
int alphaAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const auto* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return int(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
}

} // namespace

TEST(Drawing, RoundedRectLeavesCornersOpen) {
    platform::CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40));
    platform::CairoPtr cr(cairo_create(surface.get()));
    platform::fillRoundedRect(cr.get(), Rect(0, 0, 40, 20), 8, 8, Color::blackColor(),
                              Appearance::light());
    EXPECT_EQ(alphaAt(surface.get(), 0, 0), 0);     // corner cut away
    EXPECT_EQ(alphaAt(surface.get(), 20, 0), 255);  // top edge
    EXPECT_EQ(alphaAt(surface.get(), 20, 10), 255); // centre
    EXPECT_EQ(alphaAt(surface.get(), 20, 25), 0);   // below
}

TEST(Drawing, RadiiClampToHalfTheSides) {
    // A radius larger than half the height gives a capsule, not a broken path.
    platform::CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40));
    platform::CairoPtr cr(cairo_create(surface.get()));
    // A height of 10 leaves room for a vertical radius of 5 at most, far below the 100 asked for.
    platform::fillRoundedRect(cr.get(), Rect(0, 0, 40, 10), 100, 100, Color::blackColor(),
                              Appearance::light());
    EXPECT_EQ(alphaAt(surface.get(), 20, 5), 255);
    EXPECT_EQ(alphaAt(surface.get(), 0, 0), 0);
    EXPECT_EQ(alphaAt(surface.get(), 39, 9), 0);
    // Empty rectangles and dynamic colours.
    platform::fillRoundedRect(cr.get(), Rect(0, 20, 0, 10), 2, 2, Color::blackColor(),
                              Appearance::light());
    platform::fillRect(cr.get(), Rect(0, 30, 10, 10), Color::textBackground(), Appearance::dark());
    EXPECT_EQ(alphaAt(surface.get(), 0, 25), 0);
    EXPECT_EQ(alphaAt(surface.get(), 5, 35), 255);
    // A cairo context keeps its first error, so one check at the end covers all the calls above.
    EXPECT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
}
