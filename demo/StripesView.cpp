/*
 * Paints a fixed stack of equal-height numbered stripes and turns presses into a selection.
 * Drawing and hit testing share the same arithmetic, a y coordinate divided by the stripe height,
 * but drawing counts from 0 while the selection counts from 1. A press marks the old and the new
 * stripe for redrawing and keeps its y, which the release then subtracts to get the drag distance.
 */
#include "demo/StripesView.hpp"

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Drawing.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace demo {

using platform::Color;
using platform::Rect;

StripesView::StripesView(double width) : View(Rect(0, 0, width, stripeHeight * stripeCount)) {
    setAutoresizingMask(platform::Autoresizing::widthSizable);
}

void StripesView::draw(const Rect& dirtyRect, cairo_t* cr) {
    const auto appearance = effectiveAppearance();
    const bool dark = appearance.isDark();
    // A dirty area from y 250 to 370 gives indices 2 and 3, so only the third and fourth stripes
    // are painted.
    const int first = std::max(0, static_cast<int>(std::floor(dirtyRect.minY() / stripeHeight)));
    const int last =
        std::min(stripeCount - 1, static_cast<int>(std::floor(dirtyRect.maxY() / stripeHeight)));
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 40);
    for (int i = first; i <= last; ++i) {
        const Rect stripe(0, i * stripeHeight, bounds().width(), stripeHeight);
        const double hue = (i % 6) / 6.0;
        const Color fill =
            dark ? Color::rgb(0.15 + 0.25 * hue, 0.2, 0.35 - 0.2 * hue)
                 : Color::rgb(0.6 + 0.4 * hue, 0.85 - 0.3 * hue, 0.95 - 0.1 * (i % 2));
        platform::fillRect(cr, stripe, fill, appearance);
        if (i + 1 == selected_) {
            platform::setSourceColor(cr, dark ? Color::white(0.9) : Color::white(0.1), appearance);
            cairo_set_line_width(cr, 4);
            // Half of the 4-wide line falls outside its path, so the inset of 2 keeps the frame
            // within the stripe that stripeRect() invalidates.
            cairo_rectangle(cr, stripe.minX() + 2, stripe.minY() + 2, stripe.width() - 4,
                            stripe.height() - 4);
            cairo_stroke(cr);
        }
        platform::setSourceColor(cr, dark ? Color::white(0.95) : Color::white(0.1), appearance);
        const std::string label = "Stripe " + std::to_string(i + 1);
        cairo_move_to(cr, 24, stripe.minY() + stripeHeight / 2 + 14);
        cairo_show_text(cr, label.c_str());
    }
}

} // namespace demo

namespace demo {

Rect StripesView::stripeRect(int number) const {
    return Rect(0, (number - 1) * stripeHeight, bounds().width(), stripeHeight);
}

void StripesView::mouseDown(const platform::Event& event) {
    const platform::Point point = convertPointFromWindow(event.locationInWindow());
    const int number = static_cast<int>(std::floor(point.y / stripeHeight)) + 1;
    // The old stripe is invalidated before selected_ is overwritten, or its frame would stay on
    // screen.
    if (selected_ > 0)
        setNeedsDisplayInRect(stripeRect(selected_));
    selected_ = std::clamp(number, 1, stripeCount);
    setNeedsDisplayInRect(stripeRect(selected_));
    clickCount_ = event.clickCount();
    pressY_ = point.y;
}

void StripesView::mouseUp(const platform::Event& event) {
    // A release where the press was is a click, not a drag: the last drag stays.
    const double distance = convertPointFromWindow(event.locationInWindow()).y - pressY_;
    if (distance != 0)
        dragDistance_ = distance;
}

} // namespace demo
