#pragma once

#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/Window.hpp"

namespace platform {

// The pixels of one window's content, kept between frames so that a frame redraws only the
// damage the views reported. The store is an image surface of the content size in device
// pixels (points times the scale factor) with Cairo's device scale set, so the views draw in
// points and come out sharp at any scale. GTK-free: the host wraps the pixels in a texture.
class BackingStore {
public:
    // Brings the store to the window's content size (points) at the scale factor and draws
    // what needs drawing: everything after a change of size or scale, else the window's damage.
    // Answers the rectangle redrawn in points (null: nothing).
    Rect update(Window& window, int width, int height, int scale);

    cairo_surface_t* surface() const { return surface_.get(); }
    int pixelWidth() const { return width_ * scale_; }
    int pixelHeight() const { return height_ * scale_; }
    int stride() const { return surface_ ? cairo_image_surface_get_stride(surface_.get()) : 0; }
    // Premultiplied ARGB in native byte order (B, G, R, A in memory on little-endian machines).
    const unsigned char* data() const {
        return surface_ ? cairo_image_surface_get_data(surface_.get()) : nullptr;
    }

private:
    CairoSurfacePtr surface_;
    int width_ = 0;  // points
    int height_ = 0; // points
    int scale_ = 1;  // device pixels per point
};

} // namespace platform
