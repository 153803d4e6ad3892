// The preview as the host shows it: the controller's view in a window, drawn, and driven by the
// wheel as a person would drive it.

#include "quicklook/PreviewViewController.hpp"

#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/Window.hpp"
#include "support/Fixtures.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace platform;

class PreviewInWindow : public testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<ManualClock>(100);
        Clock::setCurrent(clock);
    }
    void TearDown() override { Clock::setCurrent(nullptr); }

    // Prepares the fixture first and then puts the view in a window, as quillmere-preview does.
    void show(std::string_view fixture) {
        controller = PreviewViewController::make();
        bool answered = false;
        controller->preparePreviewOfFile(URL::fileURL(testsupport::fixturePath(fixture)),
                                         [&](std::optional<FileError> error) {
                                             EXPECT_FALSE(error.has_value());
                                             answered = true;
                                         });
        RunLoop::main().runPending();
        ASSERT_TRUE(answered);
        window = std::make_shared<Window>(Rect(0, 0, 820, 700));
        window->setContentViewController(controller);
        window->setContentSize(Size(820, 700));
        window->makeKeyAndOrderFront();
        draw();
    }
    void draw() {
        CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 820, 700));
        CairoPtr cr(cairo_create(surface.get()));
        window->display(cr.get(), Rect(0, 0, 820, 700));
    }
    PreviewTextView& content() {
        return dynamic_cast<PreviewTextView&>(*controller->preview()->textView());
    }
    // The middle of a character's glyph, in the window.
    Point windowPointOf(std::int64_t index) {
        const Rect rect = content().rectsForRange(Range{index, 1}).front();
        return content().convertPointToView(Point(rect.midX(), rect.midY()), nullptr);
    }
    double documentTop() {
        return controller->preview()->scrollView()->contentView()->bounds().origin.y;
    }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<PreviewViewController> controller;
    std::shared_ptr<Window> window;
};

TEST_F(PreviewInWindow, ASidewaysWheelOverAWideTableScrollsItAndAVerticalOneThePage) {
    show("quicklook/wide-table.md");
    ASSERT_EQ(content().tables.size(), 1u);
    const RenderedTable& table = content().tables.front();
    ASSERT_GT(table.table->maxScrollOffset, 0) << "the fixture's table fits the window";
    const std::u16string_view text = content().string();
    const std::int64_t cell = std::int64_t(text.find(u"row 3 value 2"));
    ASSERT_GE(cell, 0);
    const Point overTable = windowPointOf(cell);

    // Three lines to the right, as one notch of a wheel tilted right arrives.
    window->sendEvent(Event::scrollWheel(overTable, -3, 0, false));
    EXPECT_GT(table.table->scrollOffset, 0);
    EXPECT_EQ(documentTop(), 0);

    // A notch down over the table scrolls the page, not the table.
    const double offset = table.table->scrollOffset;
    window->sendEvent(Event::scrollWheel(overTable, 0, -3, false));
    clock->advance(1);
    RunLoop::main().runPending();
    EXPECT_GT(documentTop(), 0);
    EXPECT_EQ(table.table->scrollOffset, offset);
}

} // namespace
} // namespace quillmere
