#pragma once

#include "platform/foundation/Clock.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/View.hpp"
#include "platform/views/Window.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace platform {
// Readable failures for geometry.
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* os) {
    *os << "(" << s.width << " x " << s.height << ")";
}
} // namespace platform

namespace viewtest {

using namespace platform;

// Installs a manual clock for the test and puts the system clock back afterwards.
class ManualClockTest : public testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<ManualClock>(100);
        Clock::setCurrent(clock);
    }
    void TearDown() override { Clock::setCurrent(nullptr); }

    std::shared_ptr<ManualClock> clock;
};

// A window with a plain content view of the given size, shown and key.
inline std::shared_ptr<Window> makeWindow(double width, double height) {
    auto window = std::make_shared<Window>(Rect(0, 0, width, height));
    window->setContentView(std::make_shared<View>());
    window->makeKeyAndOrderFront();
    return window;
}

// A view that records what happens to it.
class RecordingView : public View {
public:
    using View::View;
    std::vector<std::string> log;
    bool acceptsFirst = false;
    int layouts = 0;
    std::vector<Rect> drawn;

    bool acceptsFirstResponder() const override { return acceptsFirst; }
    void mouseDown(const Event&) override { log.push_back("down"); }
    void mouseDragged(const Event&) override { log.push_back("dragged"); }
    void mouseUp(const Event&) override { log.push_back("up"); }
    void mouseMoved(const Event&) override { log.push_back("moved"); }
    void mouseEntered(const Event&) override { log.push_back("entered"); }
    void mouseExited(const Event&) override { log.push_back("exited"); }
    void keyDown(const Event& e) override {
        log.push_back("key " + std::string(e.characters().begin(), e.characters().end()));
    }
    void layout() override { ++layouts; }
    void draw(const Rect& dirty, cairo_t*) override { drawn.push_back(dirty); }
};

// An image surface to draw a window or view into.
struct Canvas {
    Canvas(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          cr(cairo_create(surface.get())) {}

    // The pixel as 0xAARRGGBB (premultiplied, as Cairo keeps it).
    std::uint32_t pixel(int x, int y) const {
        cairo_surface_flush(surface.get());
        const auto* row = cairo_image_surface_get_data(surface.get()) +
                          y * cairo_image_surface_get_stride(surface.get());
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }
    int red(int x, int y) const { return int((pixel(x, y) >> 16) & 0xff); }
    int green(int x, int y) const { return int((pixel(x, y) >> 8) & 0xff); }
    int blue(int x, int y) const { return int(pixel(x, y) & 0xff); }

    CairoSurfacePtr surface;
    CairoPtr cr;
};

} // namespace viewtest
