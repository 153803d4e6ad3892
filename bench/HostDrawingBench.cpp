// What the GTK host adds to the drawing of a frame, each beside the view tree's own drawing of
// the same frame, interleaved in one loop (target: at most 10% more):
//   full:   a whole 860 x 900 point window at scale 2: Window::display into an image surface
//           vs the host's path (BackingStore::update drawing the damage, then the frame's
//           texture by ViewWidget::textureOf)
//   damage: the same for one 200 x 60 point rectangle of damage
// The content is a scroll view over a tall document of numbered stripes, as in the demo.
#include "demo/StripesView.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/gtk/BackingStore.hpp"
#include "platform/gtk/ViewWidget.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/Window.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

using namespace platform;

constexpr int width = 860;  // points, the document window's content
constexpr int height = 900; // points
constexpr int scale = 2;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Scene {
    Scene() {
        window = std::make_shared<Window>(Rect(0, 0, width, height));
        scrollView = std::make_shared<ScrollView>(Rect(0, 0, width, height));
        scrollView->setHasVerticalScroller(true);
        scrollView->setDocumentView(std::make_shared<demo::StripesView>(width));
        window->setContentView(scrollView);
        scrollView->scrollClipView(*scrollView->contentView(), Point{0, 1000});
        plain.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale));
        cairo_surface_set_device_scale(plain.get(), scale, scale);
        backing.update(*window, width, height, scale);
    }

    // The view tree alone draws the rectangle.
    double drawPlain(const Rect& rect) {
        const double begin = threadSeconds();
        CairoPtr cr(cairo_create(plain.get()));
        window->display(cr.get(), rect);
        cairo_surface_flush(plain.get());
        return threadSeconds() - begin;
    }

    // The host's frame with the rectangle damaged.
    double drawHost(const Rect& rect) {
        window->contentView()->setNeedsDisplayInRect(rect);
        const double begin = threadSeconds();
        backing.update(*window, width, height, scale);
        GdkTexture* texture = ViewWidget::textureOf(backing);
        g_object_unref(texture);
        return threadSeconds() - begin;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<ScrollView> scrollView;
    CairoSurfacePtr plain;
    BackingStore backing;
};

void compare(benchmark::State& state, const Rect& rect) {
    Scene scene;
    std::vector<double> plain;
    std::vector<double> host;
    std::vector<double> ratios;
    for (auto _ : state) {
        plain.push_back(scene.drawPlain(rect));
        host.push_back(scene.drawHost(rect));
        ratios.push_back(host.back() / plain.back());
        state.SetIterationTime(host.back());
    }
    // Medians: one pass disturbed by other work on the machine does not decide the figure.
    state.counters["plain_ms"] = median(plain) * 1e3;
    state.counters["host_ms"] = median(host) * 1e3;
    state.counters["ratio"] = median(ratios);
}

void BM_FullFrame(benchmark::State& state) { compare(state, Rect(0, 0, width, height)); }
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond)->Iterations(60)->UseManualTime();

void BM_DamageFrame(benchmark::State& state) { compare(state, Rect(20, 300, 200, 60)); }
BENCHMARK(BM_DamageFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseManualTime();

} // namespace
