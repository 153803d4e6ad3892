// One scroll step of a window, as the host drives it: a wheel notch through Window::sendEvent
// (the scroll view, its clip view and scrollers), then a layout pass and the redraw of the
// collected damage into an image surface. The document draws only what is dirty, so a step
// must cost the same for a document 10^4 points tall and one 10^7 points tall; the pair is
// timed side by side in one benchmark whose "ratio" counter is tall over short.
#include "platform/foundation/Clock.hpp"
#include "platform/graphics/Drawing.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/Window.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

using namespace platform;

namespace {

constexpr double windowWidth = 800;
constexpr double windowHeight = 600;
// Steps in one direction before turning: 80 notches of 48 points stay inside the shorter
// document from its middle.
constexpr int stepsPerSweep = 80;

// 20-point stripes; only those in the dirty rectangle are painted.
class Stripes : public View {
public:
    using View::View;
    void draw(const Rect& dirty, cairo_t* cr) override {
        const Appearance appearance = effectiveAppearance();
        const long first = long(std::floor(dirty.minY() / 20));
        const long last = long(std::ceil(dirty.maxY() / 20));
        for (long i = first; i < last; ++i)
            fillRect(cr, Rect(dirty.x(), double(i) * 20, dirty.width(), 20),
                     i % 2 ? Color::rgb(0.85, 0.9, 1) : Color::whiteColor(), appearance);
    }
};

// A window holding a scroll view over a document of the given height, scrolled to its middle.
class ScrollingWindow {
public:
    explicit ScrollingWindow(double documentHeight)
        : surface_(
              cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(windowWidth), int(windowHeight))),
          cr_(cairo_create(surface_.get())) {
        window_ = std::make_shared<Window>(Rect(0, 0, windowWidth, windowHeight));
        window_->setContentView(std::make_shared<View>());
        window_->makeKeyAndOrderFront();
        auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, windowWidth, windowHeight));
        scrollView->setScrollerStyle(ScrollerStyle::overlay);
        scrollView->setHasVerticalScroller(true);
        scrollView->setDocumentView(
            std::make_shared<Stripes>(Rect(0, 0, windowWidth, documentHeight)));
        window_->contentView()->addSubview(scrollView);
        scrollView->contentView()->scrollToPoint({0, documentHeight / 2});
        window_->displayIfNeeded(cr_.get());
    }

    // One notch of the wheel and the redraw it causes.
    void step() {
        const double lines = (steps_++ / stepsPerSweep) % 2 ? 3 : -3;
        window_->sendEvent(Event::scrollWheel({400, 300}, 0, lines, false));
        benchmark::DoNotOptimize(window_->displayIfNeeded(cr_.get()));
    }

private:
    CairoSurfacePtr surface_;
    CairoPtr cr_;
    std::shared_ptr<Window> window_;
    long steps_ = 0;
};

struct ClockScope {
    ClockScope() { Clock::setCurrent(std::make_shared<ManualClock>()); }
    ~ClockScope() { Clock::setCurrent(nullptr); }
};

void BM_ScrollStep(benchmark::State& state) {
    ClockScope clock;
    ScrollingWindow window(double(state.range(0)));
    for (auto _ : state)
        window.step();
}

// Both heights alternately in one loop; "ratio" is the 10^7 step's time over the 10^4 one's.
void BM_ScrollStepTallOverShort(benchmark::State& state) {
    ClockScope clock;
    ScrollingWindow shortWindow(1e4);
    ScrollingWindow tallWindow(1e7);
    double shortTotal = 0;
    double tallTotal = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        shortWindow.step();
        const auto middle = std::chrono::steady_clock::now();
        tallWindow.step();
        const auto end = std::chrono::steady_clock::now();
        shortTotal += std::chrono::duration<double>(middle - start).count();
        tallTotal += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() / 2);
    }
    state.counters["ratio"] = tallTotal / shortTotal;
    state.counters["short_us"] = 1e6 * shortTotal / double(state.iterations());
    state.counters["tall_us"] = 1e6 * tallTotal / double(state.iterations());
}

} // namespace

BENCHMARK(BM_ScrollStep)->Arg(10000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollStepTallOverShort)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000);
