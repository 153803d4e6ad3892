// A wide table stepped sideways and drawn frame by frame, as the host draws it: each frame
// moves the pixels of the table's rows and draws only what the move exposes and what stays
// put. After any series of steps the picture must be that of a fresh drawing at the same
// offset, pixel for pixel, at 1 and 2 device pixels a point, with overlay and legacy scrollers.

#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Scroller.hpp"
#include "platform/views/Window.hpp"
#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using namespace platform;

std::string tableMarkdown() {
    std::string text = "Before the table.\n\n| Setting | Environment variable | Default value | "
                       "Allowed values |\n|---|---|---|---|\n";
    for (int i = 0; i < 40; ++i)
        text += "| `reading.setting_number_" + std::to_string(i) +
                "` | `QUILLMERE_SETTING_NUMBER_" + std::to_string(i) +
                "` | `default_value_of_the_setting` | *any* of the **allowed** values |\n";
    return text + "\nAfter it.\n";
}

struct Screen {
    std::shared_ptr<Window> window;
    std::shared_ptr<MarkdownPreviewView> preview;
    std::shared_ptr<PreviewTextView> content;
    RenderedMarkdown rendered;
    double scale = 1;

    Screen(double width, double height, double scale) : scale(scale) {
        rendered = MarkdownRenderer(Theme::standard(), std::nullopt)
                       .render(utf16FromUTF8(tableMarkdown()));
        window = std::make_shared<Window>(Rect(0, 0, width, height));
        window->setBackingScaleFactor(scale);
        preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
        window->setContentView(preview);
        window->makeKeyAndOrderFront();
        preview->display(rendered);
        content = std::dynamic_pointer_cast<PreviewTextView>(preview->textView());
        content->layoutManager()->ensureLayout();
        window->layoutIfNeeded();
    }
    const RenderedTable& table() const { return rendered.tables.at(0); }

    CairoSurfacePtr surface() const {
        const Size size = window->contentSize();
        CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size.width * scale),
                                                     int(size.height * scale)));
        cairo_surface_set_device_scale(s.get(), scale, scale);
        return s;
    }
    // Everything drawn afresh.
    CairoSurfacePtr fullDrawing() const {
        CairoSurfacePtr s = surface();
        CairoPtr cr(cairo_create(s.get()));
        window->takeDamage();
        window->display(cr.get(), Rect(Point(), window->contentSize()));
        cairo_surface_flush(s.get());
        return s;
    }
};

// The number of pixels that differ, and where the first one is.
int differences(cairo_surface_t* a, cairo_surface_t* b, std::string* where) {
    const int width = cairo_image_surface_get_width(a);
    const int height = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    int count = 0;
    for (int y = 0; y < height; ++y) {
        const auto* rowA =
            reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) + y * stride);
        const auto* rowB =
            reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) + y * stride);
        for (int x = 0; x < width; ++x)
            if (rowA[x] != rowB[x] && count++ == 0)
                *where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    return count;
}

struct Case {
    double scale;
    ScrollerStyle style;
};

class SidewaysRedrawTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        previousStyle = Scroller::preferredScrollerStyle();
        Scroller::setPreferredScrollerStyle(GetParam().style);
        Clock::setCurrent(clock);
    }
    void TearDown() override {
        Clock::setCurrent(nullptr);
        Scroller::setPreferredScrollerStyle(previousStyle);
    }

    ScrollerStyle previousStyle = ScrollerStyle::overlay;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(10);
    const testsupport::TemporaryDirectory directory;
};

TEST_P(SidewaysRedrawTest, FramesOfStepsLookLikeAFreshDrawing) {
    const double scale = GetParam().scale;
    Screen stepped(600, 500, scale);
    const RenderedTable& table = stepped.table();
    ASSERT_GT(table.table->maxScrollOffset, 200);
    CairoSurfacePtr frames = stepped.fullDrawing();
    CairoPtr cr(cairo_create(frames.get()));
    // One entry per frame: the offsets the table is stepped to before it, and how far the
    // document is scrolled down first.
    struct Frame {
        std::vector<double> offsets;
        double documentY = 0;
    };
    const Frame series[] = {
        {{10}},         // one step to the left
        {{20, 30, 40}}, // three before a frame
        {{37}},         // three points back
        {{29.5}},       // half a point: a whole pixel at scale 2 only
        {{45}, 120},    // after the document moved down
        {{35, 60}, 40}, // back up: rows come into view that owe steps
        {{4}, 40},      //
        {{-10}, 40},    // clamped at the table's start
        {{1e9}, 40},    // and at its end
    };
    int frameIndex = 0;
    for (const Frame& frame : series) {
        SCOPED_TRACE("frame " + std::to_string(frameIndex));
        const auto clip = stepped.preview->scrollView()->contentView();
        if (clip->bounds().minY() != frame.documentY)
            clip->scrollTo(Point(0, frame.documentY));
        for (double offset : frame.offsets)
            stepped.content->scrollTable(table, offset);
        if (frameIndex == 0) { // a whole step moves pixels
            EXPECT_FALSE(stepped.window->pendingPixelMoves().empty());
        }
        stepped.window->displayIfNeeded(cr.get());
        cairo_surface_flush(frames.get());
        const CairoSurfacePtr fresh = stepped.fullDrawing();
        std::string where;
        EXPECT_EQ(differences(frames.get(), fresh.get(), &where), 0) << "first at " << where;
        cairo_surface_write_to_png(
            frames.get(),
            directory.file("frame-" + std::to_string(frameIndex) + ".png").string().c_str());
        ++frameIndex;
    }

    // A reading view laid out with the table at that offset from the start draws the same.
    Screen fresh(600, 500, scale);
    fresh.table().table->scrollOffset = table.table->scrollOffset;
    fresh.content->layoutManager()->invalidateLayout(fresh.table().range);
    fresh.content->layoutManager()->ensureLayout();
    fresh.preview->scrollView()->contentView()->scrollTo(Point(0, 40));
    fresh.window->layoutIfNeeded();
    std::string where;
    EXPECT_EQ(differences(frames.get(), fresh.fullDrawing().get(), &where), 0)
        << "first at " << where;
}

INSTANTIATE_TEST_SUITE_P(ScalesAndScrollers, SidewaysRedrawTest,
                         testing::Values(Case{1, ScrollerStyle::overlay},
                                         Case{2, ScrollerStyle::overlay},
                                         Case{1, ScrollerStyle::legacy},
                                         Case{2, ScrollerStyle::legacy}));

} // namespace
} // namespace quillmere
