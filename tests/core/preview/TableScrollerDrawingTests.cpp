// What a table scroller paints: an overlay one only its knob, also while the pointer is over it
// (when a plain scroller would lay a faint track behind the knob), a legacy one its trough.

#include "PreviewTestSupport.hpp"

#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/Scroller.hpp"

#include <cairo.h>

namespace quillmere::previewtest {
namespace {

// Draws a hovered small scroller, its knob at the left quarter, and answers the largest alpha
// (0...255) of the pixels right of the knob: the track alone.
int trackAlpha(Scroller& scroller, ScrollerStyle style) {
    scroller.setControlSize(ControlSize::small);
    scroller.setScrollerStyle(style);
    scroller.setKnobProportion(0.25);
    scroller.setDoubleValue(0);
    scroller.mouseEntered(Event::mouse(EventType::mouseEntered, Point(10, 5), 0));
    EXPECT_TRUE(scroller.isHovered());
    const Rect bounds = scroller.bounds();
    CairoSurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(bounds.width()), int(bounds.height())));
    CairoPtr cr(cairo_create(surface.get()));
    scroller.draw(bounds, cr.get());
    cairo_surface_flush(surface.get());
    const Rect knob = scroller.rectForPart(ScrollerPart::knob);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    int alpha = 0;
    for (int y = 0; y < int(bounds.height()); ++y)
        for (int x = int(knob.maxX()) + 4; x < int(bounds.width()); ++x)
            alpha = std::max<int>(alpha, data[y * stride + x * 4 + 3]); // ARGB32: alpha high byte
    return alpha;
}

TEST(TableScrollerDrawing, AnOverlaidScrollerPaintsNoTrackAndALegacyOneItsTrough) {
    const Rect frame(0, 0, 200, 11);
    {
        SCOPED_TRACE("a plain overlay scroller shows the track this test looks for");
        auto plain = std::make_shared<Scroller>(frame);
        EXPECT_GT(trackAlpha(*plain, ScrollerStyle::overlay), 0);
    }
    {
        SCOPED_TRACE("overlay");
        auto scroller = std::make_shared<TableScroller>(frame);
        EXPECT_EQ(trackAlpha(*scroller, ScrollerStyle::overlay), 0);
    }
    {
        SCOPED_TRACE("legacy");
        auto scroller = std::make_shared<TableScroller>(frame);
        EXPECT_EQ(trackAlpha(*scroller, ScrollerStyle::legacy), 255);
    }
}

} // namespace
} // namespace quillmere::previewtest
