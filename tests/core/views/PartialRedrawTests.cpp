// Drawing a part of a window gives the same pixels as drawing all of it: the reading view (with
// wide tables, their scrollers shown, fading and hidden), the editor, in light and dark. Random
// (seeded) damage rectangles are drawn one after another into a copy of a full drawing, each
// first painted magenta so that a pixel the redraw leaves out shows; the result must equal the
// full drawing pixel for pixel.

#include "core/editor/EditorTextView.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/preview/TableScroller.hpp"
#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Scroller.hpp"
#include "platform/views/Window.hpp"
#include "support/Fixtures.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using namespace platform;

class PartialRedrawTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        previousStyle = Scroller::preferredScrollerStyle();
        Clock::setCurrent(clock);
    }
    void TearDown() override {
        RunLoop::main().runPending();
        Clock::setCurrent(nullptr);
        Scroller::setPreferredScrollerStyle(previousStyle);
    }

    std::shared_ptr<Window> makeWindow(double width, double height) const {
        auto window = std::make_shared<Window>(Rect(0, 0, width, height));
        window->setAppearance(GetParam() ? Appearance::dark() : Appearance::light());
        return window;
    }

    static CairoSurfacePtr fullDrawing(Window& window) {
        const Size size = window.contentSize();
        CairoSurfacePtr surface(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size.width), int(size.height)));
        CairoPtr cr(cairo_create(surface.get()));
        window.display(cr.get(), Rect(Point(), size));
        cairo_surface_flush(surface.get());
        return surface;
    }

    // Damage: the given rectangles, then `count` random ones of the window (whole points, as
    // the host's damage is).
    static std::vector<Rect> damage(const Window& window, std::vector<Rect> rects, unsigned seed,
                                    int count = 60) {
        const Size size = window.contentSize();
        std::mt19937 random(seed);
        const auto below = [&](double limit) {
            return double(std::uniform_int_distribution<int>(0, int(limit) - 1)(random));
        };
        for (int i = 0; i < count; ++i) {
            const double x = below(size.width);
            const double y = below(size.height);
            // Mostly small pieces, as a caret, a scroller or a line asks for; now and then a
            // band across the window.
            const double w = i % 5 == 0 ? size.width : 1 + below(200);
            const double h = 1 + below(i % 3 == 0 ? 12 : 160);
            rects.push_back(Rect(i % 5 == 0 ? 0 : x, y, w, h));
        }
        return rects;
    }

    // Draws every rectangle in turn into a copy of `full`, each painted magenta first, and
    // returns the number of pixels that then differ from `full`, and where the first one is.
    static int differences(Window& window, cairo_surface_t* full, const std::vector<Rect>& rects,
                           std::string* where) {
        const int width = cairo_image_surface_get_width(full);
        const int height = cairo_image_surface_get_height(full);
        CairoSurfacePtr parts(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        {
            CairoPtr cr(cairo_create(parts.get()));
            cairo_set_source_surface(cr.get(), full, 0, 0);
            cairo_paint(cr.get());
            for (const Rect& rect : rects) {
                const Rect r = rect.intersection(Rect(0, 0, width, height));
                if (r.isEmpty())
                    continue;
                cairo_save(cr.get());
                cairo_set_source_rgb(cr.get(), 1, 0, 1);
                cairo_rectangle(cr.get(), r.x(), r.y(), r.width(), r.height());
                cairo_fill(cr.get());
                cairo_restore(cr.get());
                window.display(cr.get(), r);
            }
        }
        cairo_surface_flush(parts.get());
        const int stride = cairo_image_surface_get_stride(full);
        const unsigned char* a = cairo_image_surface_get_data(full);
        const unsigned char* b = cairo_image_surface_get_data(parts.get());
        int count = 0;
        for (int y = 0; y < height; ++y) {
            const auto* rowA = reinterpret_cast<const std::uint32_t*>(a + y * stride);
            const auto* rowB = reinterpret_cast<const std::uint32_t*>(b + y * stride);
            for (int x = 0; x < width; ++x) {
                if (rowA[x] == rowB[x])
                    continue;
                if (count++ == 0 && where)
                    *where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
        return count;
    }

    ScrollerStyle previousStyle = ScrollerStyle::overlay;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(10);
};

struct Reading {
    std::shared_ptr<Window> window;
    std::shared_ptr<MarkdownPreviewView> preview;
    std::shared_ptr<PreviewTextView> content;
};

TEST_P(PartialRedrawTest, ReadingViewWithTableScrollers) {
    struct Case {
        const char* fixture;
        double width;
        ScrollerStyle style;
        double secondsAfterFlash; // overlay scrollers: shown (0), fading, faded
    };
    const Case cases[] = {
        {"render/wide-table.md", 600, ScrollerStyle::legacy, 0},
        {"render/wide-table.md", 600, ScrollerStyle::overlay, 0},
        {"render/wide-table.md", 600, ScrollerStyle::overlay, 1.35},
        {"render/wide-table.md", 600, ScrollerStyle::overlay, 3},
        {"render/showcase.md", 1000, ScrollerStyle::overlay, 0},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(int(c.width)) + " wide, " +
                     (c.style == ScrollerStyle::legacy ? "legacy" : "overlay") + " scrollers, " +
                     std::to_string(c.secondsAfterFlash) + " s after a flash");
        Scroller::setPreferredScrollerStyle(c.style);
        Reading r;
        r.window = makeWindow(c.width, 1400);
        r.preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
        r.window->setContentView(r.preview);
        r.window->makeKeyAndOrderFront();
        r.preview->display(MarkdownRenderer(Theme::standard(), std::nullopt)
                               .render(testsupport::readFixtureText(c.fixture)));
        r.content = std::dynamic_pointer_cast<PreviewTextView>(r.preview->textView());
        r.content->layoutManager()->ensureLayout();
        r.window->layoutIfNeeded();
        // A table scrolled sideways, its scroller flashed; then the clock runs into the fade.
        if (!r.content->scrollers.empty()) {
            const RenderedTable table = *r.content->scrollers.front()->table;
            r.content->scrollTable(table, 40);
        }
        clock->advance(c.secondsAfterFlash);
        RunLoop::main().runPending();
        r.window->layoutIfNeeded();

        // The scrollers' own rectangles, as their flashes and fades ask for them.
        std::vector<Rect> given;
        for (const auto& scroller : r.content->scrollers)
            given.push_back(scroller->convertRectToView(scroller->bounds(), nullptr));
        const CairoSurfacePtr full = fullDrawing(*r.window);
        std::string where;
        EXPECT_EQ(differences(*r.window, full.get(), damage(*r.window, given, seed++), &where), 0)
            << "first at " << where;
    }
}

TEST_P(PartialRedrawTest, Editor) {
    auto storage = std::make_shared<TextStorage>(testsupport::readFixtureText("editor/sample.md"));
    const auto stack = EditorTextView::make(storage, Theme::standard());
    auto window = makeWindow(820, 900);
    window->setContentView(stack.scrollView);
    window->makeKeyAndOrderFront();
    window->makeFirstResponder(stack.textView);
    const std::u16string& text = storage->string();
    const auto at = [&](std::u16string_view s) { return std::int64_t(text.find(s)); };
    stack.textView->setSelectedRange(Range{at(u"kingfisher"), 12});
    window->layoutIfNeeded();
    const CairoSurfacePtr full = fullDrawing(*window);
    std::string where;
    EXPECT_EQ(differences(*window, full.get(), damage(*window, {}, 7), &where), 0)
        << "first at " << where;
}

INSTANTIATE_TEST_SUITE_P(Appearances, PartialRedrawTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Dark" : "Light";
                         });

} // namespace
} // namespace quillmere
