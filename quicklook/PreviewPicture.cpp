/*
 * Draws a controller's view into a PNG file without showing a window. write lends the view to a
 * Window that has no host, lays it out in points, draws it through a scaled cairo context into an
 * image surface and saves the encoded bytes. scale and layoutSize together map points to pixels,
 * so the layout fills the picture exactly.
 */
#include "quicklook/PreviewPicture.hpp"

#include "platform/foundation/MainThread.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/ViewController.hpp"
#include "platform/views/Window.hpp"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace quillmere {

// Zero and negative sizes become 1, which keeps the scale above zero for the divisions in
// layoutSize.
PreviewPicture::PreviewPicture(int pixelWidth, int pixelHeight,
                               const platform::Appearance& appearance)
    : pixelWidth_(std::clamp(pixelWidth, 1, maximumEdge)),
      pixelHeight_(std::clamp(pixelHeight, 1, maximumEdge)), appearance_(appearance) {}

// At most 1: narrow pictures are laid out at minimumLayoutWidth and shrunk, wider ones get one
// point per pixel.
double PreviewPicture::scale() const {
    return std::min(1.0, double(pixelWidth_) / minimumLayoutWidth);
}

platform::Size PreviewPicture::layoutSize() const {
    // At a scale of 0.5, a picture of 100 x 80 pixels is laid out in 200 x 160 points.
    const double s = scale();
    return platform::Size(double(pixelWidth_) / s, double(pixelHeight_) / s);
}

namespace {

// cairo hands over the PNG in pieces, in order, so each is appended.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::optional<platform::FileError>
PreviewPicture::write(const std::shared_ptr<platform::ViewController>& controller,
                      const std::string& path) const {
    platform::requireMainThread();
    const platform::Size size = layoutSize();
    auto window = std::make_shared<platform::Window>(platform::Rect(platform::Point(), size));
    window->setAppearance(appearance_);
    window->setBackingScaleFactor(scale());
    window->setContentViewController(controller);
    // Must follow setContentViewController, which makes the window take the view's own size.
    window->setContentSize(size);
    window->layoutIfNeeded();

    platform::CairoSurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_));
    std::string png;
    {
        platform::CairoPtr cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), scale(), scale());
        window->display(cr.get(), platform::Rect(platform::Point(), size));
    }
    // The view goes back to its controller alone; the window was only borrowed for drawing.
    window->setContentViewController(nullptr);
    // cairo reports a failed creation through the surface's status, not a null pointer, so one
    // check after drawing is enough.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_write_to_png_stream(surface.get(), appendToString, &png) !=
            CAIRO_STATUS_SUCCESS)
        return platform::FileError{ENOMEM, path};
    return platform::writeFileAtomically(path, png);
}

} // namespace quillmere
