/*
 * Draws a window's content into an image surface that is kept between calls. A new size or scale
 * replaces the surface and redraws it whole, otherwise the window draws its pending damage into
 * the old one.
 */
#include "platform/gtk/BackingStore.hpp"

namespace platform {

Rect BackingStore::update(Window& window, int width, int height, int scale) {
    if (width <= 0 || height <= 0 || scale <= 0) {
        return Rect::null();
    }
    if (!surface_ || width != width_ || height != height_ || scale != scale_) {
        width_ = width;
        height_ = height;
        scale_ = scale;
        window.setBackingScaleFactor(scale);
        // A 300 by 200 window at scale 2 gets 600 by 400 pixels, while drawing still uses 300 by
        // 200.
        surface_.reset(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale));
        cairo_surface_set_device_scale(surface_.get(), scale, scale);
        CairoPtr cr(cairo_create(surface_.get()));
        // Everything is new: the pending damage is covered by the full redraw.
        window.takeDamage();
        const Rect all(0, 0, width, height);
        window.display(cr.get(), all);
        cairo_surface_flush(surface_.get());
        return all;
    }
    CairoPtr cr(cairo_create(surface_.get()));
    const Rect drawn = window.displayIfNeeded(cr.get());
    cairo_surface_flush(surface_.get());
    return drawn;
}

} // namespace platform
