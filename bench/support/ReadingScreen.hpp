#pragma once
// A reading view in a window with a surface to draw it into, and the process's peak memory, for
// the benchmarks that time the reading view.

#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/render/Theme.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/Window.hpp"

#include <sys/resource.h>

#include <memory>

namespace quillmere::bench {

// A reading view filling a window of `width` x `height` points, shown, with a surface of the
// window's size to draw it into.
struct ReadingScreen {
    static constexpr double defaultWidth = 1000;
    static constexpr double defaultHeight = 900;

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<MarkdownPreviewView> preview;
    platform::CairoSurfacePtr surface;
    platform::CairoPtr cr;

    explicit ReadingScreen(double width = defaultWidth, double height = defaultHeight)
        : window(std::make_shared<platform::Window>(platform::Rect(0, 0, width, height))),
          preview(std::make_shared<MarkdownPreviewView>(Theme::standard())),
          surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height))),
          cr(cairo_create(surface.get())) {
        window->setContentView(preview);
        window->makeKeyAndOrderFront();
    }
    PreviewTextView& content() const { return static_cast<PreviewTextView&>(*preview->textView()); }
    void draw() const { window->display(cr.get(), window->contentView()->frame()); }
};

// The process's peak resident memory so far, in megabytes.
inline double peakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace quillmere::bench
