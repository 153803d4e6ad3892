// The reading view drawn headless into PNG files, at 1000 and 600 points wide, with a wide table
// scrolled sideways: pictures to look at (QM_KEEP_PICTURES keeps them), and checks of what the
// pictures must show.

#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/preview/TableScroller.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/Unicode.hpp"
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
        shown.content->layoutManager()->ensureLayout();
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

// A sideways step moves only the rows on screen; rows scrolled into view later are moved when
// drawn. Either way the pictures are those of a view laid out afresh at the same offset.
TEST_P(ReadingViewPictureTest, ASteppedLongTableLooksLaidOutAtItsOffset) {
    const double width = GetParam();
    std::string markdown = "# Before\n\n| Setting | Variable | Default | Allowed | Example | Note "
                           "|\n|---|---|---|---|---|---|\n";
    for (int row = 0; row < 80; ++row)
        markdown += "| `reading.setting_number_" + std::to_string(row) +
                    "` | `QUILLMERE_SETTING_NUMBER_" + std::to_string(row) +
                    "` | `default_value_of_the_setting_here` | `any_of_the_allowed_values` | "
                    "`reading.setting = some_example_value` | `a_note_about_the_setting` |\n";
    markdown += "\n## After\n\nThe end.\n";
    auto showText = [&] {
        Shown shown;
        shown.rendered =
            MarkdownRenderer(Theme::standard(), std::nullopt).render(utf16FromUTF8(markdown));
        shown.window = std::make_shared<Window>(Rect(0, 0, width, 500));
        shown.preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
        shown.window->setContentView(shown.preview);
        shown.window->makeKeyAndOrderFront();
        shown.preview->display(shown.rendered);
        shown.content = std::dynamic_pointer_cast<PreviewTextView>(shown.preview->textView());
        return shown;
    };
    auto same = [](cairo_surface_t* a, cairo_surface_t* b) {
        const int height = cairo_image_surface_get_height(a);
        for (int y = 0; y < height; ++y)
            if (!sameRow(a, b, y))
                return false;
        return true;
    };

    Shown stepped = showText();
    stepped.content->layoutManager()->ensureLayout();
    stepped.window->layoutIfNeeded();
    ASSERT_EQ(stepped.rendered.tables.size(), 1u);
    const RenderedTable& table = stepped.rendered.tables[0];
    ASSERT_GT(table.table->maxScrollOffset, 100);
    draw(stepped, "stepped-rest.png");
    // Two steps, as a gesture makes them, the rows below the window left behind.
    stepped.content->scrollTable(table, 60);
    stepped.content->scrollTable(table, 100);
    const auto steppedTop = draw(stepped, "stepped-top.png");

    // The same text laid out with the table already at that offset.
    Shown fresh = showText();
    fresh.rendered.tables[0].table->scrollOffset = 100;
    fresh.content->layoutManager()->ensureLayout();
    fresh.window->layoutIfNeeded();
    ASSERT_EQ(fresh.rendered.tables[0].table->scrollOffset, 100);
    const auto freshTop = draw(fresh, "fresh-top.png");
    EXPECT_TRUE(same(steppedTop.get(), freshTop.get()));

    // The table's last rows, which were off screen at the steps.
    stepped.preview->scrollTo(stepped.rendered.headings.back());
    fresh.preview->scrollTo(fresh.rendered.headings.back());
    stepped.window->layoutIfNeeded();
    fresh.window->layoutIfNeeded();
    const auto steppedEnd = draw(stepped, "stepped-end.png");
    const auto freshEnd = draw(fresh, "fresh-end.png");
    EXPECT_FALSE(same(steppedTop.get(), steppedEnd.get()));
    EXPECT_TRUE(same(steppedEnd.get(), freshEnd.get()));
}

TEST_P(ReadingViewPictureTest, Showcase) {
    const double width = GetParam();
    const std::string size = std::to_string(int(width));
    Shown shown = show("render/showcase.md", width, 1200);
    draw(shown, "showcase-" + size + ".png");
    // The lower half, from the code blocks to the pictures.
    const auto code = std::find_if(shown.rendered.headings.begin(), shown.rendered.headings.end(),
                                   [](const Heading& h) { return h.title == u"Code"; });
    ASSERT_NE(code, shown.rendered.headings.end());
    shown.preview->scrollTo(*code);
    EXPECT_GT(shown.preview->scrollView()->contentView()->bounds().minY(), 0);
    draw(shown, "showcase-" + size + "-lower.png");
}

INSTANTIATE_TEST_SUITE_P(Widths, ReadingViewPictureTest, testing::Values(1000.0, 600.0));

} // namespace
} // namespace quillmere
