#pragma once
// A reading view in a window with a surface to draw it into, and the process's peak memory, for
// the benchmarks that time the reading view.

#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/render/Theme.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/Window.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>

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

// One sideways gesture on a table in each of two reading screens, its steps timed side by side
// (`large` as the measured side). A Document holds `screen` (a ReadingScreen), `table` (the
// RenderedTable that scrolls) and `overTable` (a point of the window over that table);
// step(document, direction) takes one step of 10 points the given way (1 or -1) and returns its
// seconds. The steps go one way, then back, so that the tables stay in range. Adds "layouts",
// the paragraphs typeset meanwhile, and "offset", the large table's offset at the end.
template <typename Document, typename Step>
void runSidewaysGesture(benchmark::State& state, Document& large, Document& small, Step&& step,
                        const std::string& largeName, const std::string& smallName) {
    const auto typesetBefore = large.screen.content().layoutManager()->paragraphsTypeset() +
                               small.screen.content().layoutManager()->paragraphsTypeset();
    // Begin one gesture on each table, decided for the table at once.
    for (Document* document : {&large, &small})
        document->screen.content().scrollWheel(platform::Event::scrollWheel(
            document->overTable, -10, 0, true, platform::EventPhase::began));
    double largeDirection = 1;
    double smallDirection = 1;
    runSideBySide(
        state,
        [&] {
            largeDirection = -largeDirection;
            return step(large, largeDirection);
        },
        [&] {
            smallDirection = -smallDirection;
            return step(small, smallDirection);
        },
        largeName, smallName);
    const auto typesetAfter = large.screen.content().layoutManager()->paragraphsTypeset() +
                              small.screen.content().layoutManager()->paragraphsTypeset();
    state.counters["layouts"] = static_cast<double>(typesetAfter - typesetBefore);
    state.counters["offset"] = large.table.table->scrollOffset;
}

} // namespace quillmere::bench
