// A styled document in the editor, drawn headless in the light and the dark appearance: the
// pictures (kept with QM_KEEP_PICTURES) show the editor as a person sees it, and the pixels
// checked here are the ones a broken look would change first.

#include "core/editor/EditorTextView.hpp"

#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/graphics/Appearance.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/Window.hpp"
#include "support/Fixtures.hpp"
#include "support/TemporaryDirectory.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace platform;
using quillmere::EditorTextView;
using quillmere::Theme;

struct Pixel {
    int red, green, blue;
    int brightness() const { return (red + green + blue) / 3; }
};

Pixel pixelAt(cairo_surface_t* surface, Point point) {
    cairo_surface_flush(surface);
    const auto* row = cairo_image_surface_get_data(surface) +
                      int(point.y) * cairo_image_surface_get_stride(surface);
    const std::uint32_t value = reinterpret_cast<const std::uint32_t*>(row)[int(point.x)];
    return {int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff)};
}

class EditorTextViewDrawingTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { Clock::setCurrent(clock); }
    void TearDown() override {
        RunLoop::main().runPending();
        Clock::setCurrent(nullptr);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(5);
};

TEST_P(EditorTextViewDrawingTest, DrawsTheStyledSource) {
    const bool dark = GetParam();
    auto storage = std::make_shared<TextStorage>(testsupport::readFixtureText("editor/sample.md"));
    const auto stack = EditorTextView::make(storage, Theme::standard());
    auto window = std::make_shared<Window>(Rect(0, 0, 820, 900));
    window->setAppearance(dark ? Appearance::dark() : Appearance::light());
    window->setContentView(stack.scrollView);
    window->makeKeyAndOrderFront();
    window->makeFirstResponder(stack.textView);
    const std::u16string& text = storage->string();
    const auto at = [&](std::u16string_view s) { return std::int64_t(text.find(s)); };
    stack.textView->setSelectedRange(Range{at(u"kingfisher"), 0});
    clock->advance(0.01); // the caret blinks on

    const CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 820, 900));
    {
        const CairoPtr cr(cairo_create(surface.get()));
        window->displayIfNeeded(cr.get());
    }
    const testsupport::TemporaryDirectory directory;
    const std::string path = directory.file(dark ? "editor-dark.png" : "editor-light.png").string();
    EXPECT_EQ(cairo_surface_write_to_png(surface.get(), path.c_str()), CAIRO_STATUS_SUCCESS);

    EditorTextView& view = *stack.textView;
    const auto inWindow = [&](Point inView) { return view.convertPointToView(inView, nullptr); };
    // The background follows the appearance.
    const Pixel background = pixelAt(surface.get(), Point(4, 890));
    EXPECT_EQ(background.brightness() > 128, !dark);
    // The column: the text starts at the column's edge, not at the window's.
    const Rect heading = view.rectsForRange(Range{at(u"# Field"), 1}).front();
    EXPECT_NEAR(inWindow(heading.origin).x, (820 - 720) / 2.0, 2);
    // The code block carries its rounded background, a shade away from the page.
    const Rect code = view.rectsForRange(Range{at(u"let count"), 3}).front();
    const Pixel codeBackground =
        pixelAt(surface.get(), inWindow(Point(code.maxX() + 200, code.midY())));
    EXPECT_NE(codeBackground.brightness(), background.brightness());
    EXPECT_LT(std::abs(codeBackground.brightness() - background.brightness()), 40);
    // A heading line is taller than a body line.
    const Rect body = view.rectsForRange(Range{at(u"A morning"), 1}).front();
    EXPECT_GT(heading.height(), body.height() * 1.4);
}

INSTANTIATE_TEST_SUITE_P(Appearances, EditorTextViewDrawingTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Dark" : "Light";
                         });

} // namespace
