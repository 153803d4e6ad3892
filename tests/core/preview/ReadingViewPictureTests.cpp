// The reading view drawn headless into PNG files, at 1000 and 600 points wide, with a wide table
// scrolled sideways: pictures to look at (QM_KEEP_PICTURES keeps them), and checks of what the
// pictures must show.

#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/preview/TableScroller.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Window.hpp"
#include "support/Fixtures.hpp"
#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <string>

namespace quillmere {
namespace {

using namespace platform;

class ReadingViewPictureTest : public testing::TestWithParam<double> {
protected:
    void SetUp() override {
        previousStyle = Scroller::preferredScrollerStyle();
        Scroller::setPreferredScrollerStyle(ScrollerStyle::legacy);
        clock = std::make_shared<ManualClock>(10);
        Clock::setCurrent(clock);
    }
    void TearDown() override {
        Clock::setCurrent(nullptr);
        Scroller::setPreferredScrollerStyle(previousStyle);
    }

    struct Shown {
        std::shared_ptr<Window> window;
        std::shared_ptr<MarkdownPreviewView> preview;
        std::shared_ptr<PreviewTextView> content;
        RenderedMarkdown rendered;
    };

    Shown show(std::string_view fixture, double width, double height) {
        Shown shown;
        const std::string path = testsupport::fixturePath(fixture);
        shown.rendered = MarkdownRenderer(Theme::standard(), URL::fileURL(path))
                             .render(testsupport::readFixtureText(fixture));
        shown.window = std::make_shared<Window>(Rect(0, 0, width, height));
        shown.preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
        shown.window->setContentView(shown.preview);
        shown.window->makeKeyAndOrderFront();
        shown.preview->display(shown.rendered);
        shown.content = std::dynamic_pointer_cast<PreviewTextView>(shown.preview->textView());
        // What background layout would do on the idle loop, then the layout pass before drawing.
        shown.content->layoutManager()->ensureLayout(shown.content->textContainer());
        shown.window->layoutIfNeeded();
        return shown;
    }

    // Draws the window and writes it as a PNG into the test's own directory.
    CairoSurfacePtr draw(const Shown& shown, const std::string& name) {
        const Rect frame = shown.window->contentView()->frame();
        CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(frame.width()),
                                                           int(frame.height())));
        CairoPtr cr(cairo_create(surface.get()));
        shown.window->display(cr.get(), frame);
        const std::string path = directory.file(name).string();
        EXPECT_EQ(cairo_surface_write_to_png(surface.get(), path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_flush(surface.get());
        return surface;
    }

    // Whether one row of pixels is the same in two pictures.
    static bool sameRow(cairo_surface_t* a, cairo_surface_t* b, int y) {
        const int stride = cairo_image_surface_get_stride(a);
        return std::memcmp(cairo_image_surface_get_data(a) + y * stride,
                           cairo_image_surface_get_data(b) + y * stride, std::size_t(stride)) == 0;
    }

    ScrollerStyle previousStyle = ScrollerStyle::overlay;
    std::shared_ptr<ManualClock> clock;
    const testsupport::TemporaryDirectory directory;
};

TEST_P(ReadingViewPictureTest, AWideTableScrolledSideways) {
    const double width = GetParam();
    const std::string size = std::to_string(int(width));
    Shown shown = show("render/wide-table.md", width, 1200);
    ASSERT_EQ(shown.rendered.tables.size(), 4u);
    // The last table is too wide for either width; the others scroll at 600 only.
    const RenderedTable& table = shown.rendered.tables[width < 800 ? 0 : 3];
    ASSERT_GT(table.table->maxScrollOffset, 0);
    if (width >= 800) // bring the last table into the picture
        shown.preview->scrollTo(shown.rendered.headings.back());
    const auto rest = draw(shown, "wide-table-" + size + ".png");
    ASSERT_EQ(shown.content->scrollers.size(), width < 800 ? 3u : 1u);

    shown.content->scrollTable(table, 150);
    const auto scrolled = draw(shown, "wide-table-" + size + "-scrolled.png");
    // Only the table's rows (and its scroller just under them) changed.
    const Rect band =
        shown.content->convertRectToView(*shown.content->tableBand(table.range), nullptr);
    const int height = int(shown.window->contentView()->frame().height());
    for (int y = 0; y < height; ++y) {
        if (y >= band.minY() - 1 && y <= band.maxY() + 12)
            continue;
        EXPECT_TRUE(sameRow(rest.get(), scrolled.get(), y)) << "row " << y;
    }
    EXPECT_FALSE(sameRow(rest.get(), scrolled.get(), int(band.minY() + 20)));
}

TEST_P(ReadingViewPictureTest, Showcase) {
    const double width = GetParam();
    const std::string size = std::to_string(int(width));
    Shown shown = show("render/showcase.md", width, 1200);
    draw(shown, "showcase-" + size + ".png");
    // The lower half, from the code blocks to the pictures.
    const auto code = std::find_if(shown.rendered.headings.begin(), shown.rendered.headings.end(),
                                   [](const RenderedHeading& h) { return h.title == u"Code"; });
    ASSERT_NE(code, shown.rendered.headings.end());
    shown.preview->scrollTo(*code);
    EXPECT_GT(shown.preview->scrollView()->contentView()->bounds().minY(), 0);
    draw(shown, "showcase-" + size + "-lower.png");
}

INSTANTIATE_TEST_SUITE_P(Widths, ReadingViewPictureTest, testing::Values(1000.0, 600.0));

} // namespace
} // namespace quillmere
