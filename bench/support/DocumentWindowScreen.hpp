#pragma once
// A Markdown document opened through the program's own document and window classes, its window
// drawn into a 1000 x 900 image, for the benchmarks of the program's paths.

#include "app/DocumentViewController.hpp"
#include "app/DocumentWindowController.hpp"
#include "app/MarkdownDocument.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/Window.hpp"

#include <memory>
#include <string>

namespace quillmere::bench {

struct DocumentWindowScreen {
    std::shared_ptr<quillmere::MarkdownDocument> document =
        std::make_shared<quillmere::MarkdownDocument>();
    std::shared_ptr<quillmere::DocumentWindowController> controller;
    std::shared_ptr<platform::Window> window;
    platform::CairoSurfacePtr surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 900)};
    platform::CairoPtr cr{cairo_create(surface.get())};

    // Reads the document and shows its window, as opening a file does.
    void open(const std::string& bytes) {
        document->readFromData(bytes, "net.daringfireball.markdown");
        document->makeWindowControllers();
        controller = std::static_pointer_cast<quillmere::DocumentWindowController>(
            document->windowControllers()[0]);
        window = controller->window();
        window->makeKeyAndOrderFront();
    }
    quillmere::DocumentViewController& content() const { return *controller->content(); }
};

} // namespace quillmere::bench
