/*
 * Paints a layout manager's text into a cairo image in memory and saves it as a PNG. The manager
 * borrows the image's context as its drawing target, draws backgrounds before glyphs so that the
 * text stays on top, and gets its earlier target back before the file is written.
 */
#include "platform/text/LayoutSnapshot.hpp"

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Drawing.hpp"
#include "platform/text/LayoutManager.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform {

bool writeLayoutPNG(LayoutManager& layoutManager, const Appearance& appearance,
                    const std::string& path, double margin) {
    if (layoutManager.textContainers().empty())
        return false;
    TextContainer* container = layoutManager.textContainers().front().get();
    Rect used = layoutManager.usedRect();
    double width = container->size().width + 2 * margin;
    double height = std::max(used.maxY(), 1.0) + 2 * margin;
    // Cairo limits the sides of an image, so a text taller than 30000 pixels is cut off at the
    // bottom.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(width)),
                                   int(std::ceil(std::min(height, 30000.0)))),
        &cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cairo(cairo_create(surface.get()),
                                                             &cairo_destroy);
    fillRect(cairo.get(), Rect(0, 0, width, height), Color::textBackground(), appearance);
    DrawingTarget previous = layoutManager.drawingTarget();
    layoutManager.setDrawingTarget({cairo.get(), appearance});
    Range all{0, layoutManager.numberOfGlyphs()};
    layoutManager.drawBackground(all, {margin, margin});
    layoutManager.drawGlyphs(all, {margin, margin});
    // The context is destroyed on return, so the manager must not keep it.
    layoutManager.setDrawingTarget(previous);
    cairo_surface_flush(surface.get());
    return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace platform
