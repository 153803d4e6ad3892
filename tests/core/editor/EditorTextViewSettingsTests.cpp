// What the editor's settings do to a document: typing can be undone, Find opens the bar and
// searches as the text is typed, misspelt prose is marked, the page and the caret take the
// theme's colours, and typed text is kept exactly as typed.

#include "core/editor/EditorTextView.hpp"

#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/SpellChecker.hpp"
#include "platform/views/TextFinder.hpp"
#include "platform/views/Window.hpp"

#include "EditorTestSupport.hpp"
#include <cairo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace platform;
using quillmere::EditorTextView;
using quillmere::Theme;

class EditorSettingsTest : public quillmere::editortest::EditorStackTest {
protected:
    void open(std::u16string text, const Theme& theme = Theme::standard()) {
        openStack(std::move(text), theme, 400);
        window->makeFirstResponder(view);
        RunLoop::main().runPending();
    }
    void type(std::u16string_view text) {
        for (char16_t unit : text) {
            const std::u16string chars(1, unit);
            window->sendEvent(Event::key(EventType::keyDown, chars, Key::character)
                                  .withCharactersIgnoringModifiers(chars));
            RunLoop::main().runPending(); // ends the event's turn: closes its undo group
        }
    }
    std::string text() const { return utf8FromUTF16(view->string()); }
};

TEST_F(EditorSettingsTest, TypingCanBeUndone) {
    open(u"Start.\n");
    view->setSelectedRange(Range{6, 0});
    type(u"More");
    ASSERT_EQ(text(), "Start.More\n");
    view->doCommand("undo:");
    RunLoop::main().runPending();
    EXPECT_EQ(text(), "Start.\n");
}

// Find opens the bar in the editor, and the first match is selected while the search text is
// still being typed, before any Return.
TEST_F(EditorSettingsTest, FindOpensTheBarAndSearchesAsTheTextIsTyped) {
    open(u"One heron, two herons.\n");
    view->setSelectedRange(Range{0, 0});
    ASSERT_FALSE(view->finder().isVisible());
    view->doCommand("performFindPanelAction:");
    ASSERT_TRUE(view->finder().isVisible());
    view->finder().setSearchText(u"heron");
    EXPECT_EQ(view->selectedRange(), (Range{4, 5}));
}

TEST_F(EditorSettingsTest, MisspeltProseIsMarkedWhileTyping) {
    SpellChecker probe;
    if (!probe.isAvailable() || probe.language().rfind("en", 0) != 0)
        GTEST_SKIP() << "no English Enchant dictionary installed (hunspell-en-us)";
    open(u"A word.\n");
    view->setSelectedRange(Range{6, 0});
    type(u" mistaek");
    const auto misspelt = view->misspelledRanges();
    ASSERT_EQ(misspelt.size(), 1u);
    EXPECT_EQ(misspelt[0], (Range{7, 7}));
}

// The sRGB pixel at a point of a surface, each component 0...255.
RGBA pixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const auto* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const std::uint32_t value = reinterpret_cast<const std::uint32_t*>(row)[x];
    return {double((value >> 16) & 0xff), double((value >> 8) & 0xff), double(value & 0xff), 1};
}

// Whether a pixel shows a colour, each component within `tolerance` (a caret one point wide
// at a fractional x is blended a little with its neighbours).
bool near(const RGBA& pixel, const Color& color, double tolerance = 2) {
    const RGBA c = color.resolve(Appearance::light());
    return std::abs(pixel.red - c.red * 255) <= tolerance &&
           std::abs(pixel.green - c.green * 255) <= tolerance &&
           std::abs(pixel.blue - c.blue * 255) <= tolerance;
}

// A theme of its own colours: the page beside the text and the caret show them.
TEST_F(EditorSettingsTest, ThePageAndTheCaretTakeTheThemesColours) {
    Theme theme = Theme::standard();
    theme.background = Color::rgb(0.9, 0.85, 0.7);
    theme.accent = Color::rgb(0.8, 0.1, 0.6);
    open(u"Plain words\n", theme);
    window->setAppearance(Appearance::light());
    view->setSelectedRange(Range{5, 0});
    clock->advance(0.01); // the caret blinks on
    ASSERT_TRUE(view->isCaretVisible());

    const CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 820, 400));
    {
        const CairoPtr cr(cairo_create(surface.get()));
        window->displayIfNeeded(cr.get());
    }
    // Inside the text view, right of the line's text.
    const Rect line = view->rectsForRange(Range{0, 5}).front();
    const Point page = view->convertPointToView(Point(line.maxX() + 300, line.midY()), nullptr);
    EXPECT_TRUE(near(pixelAt(surface.get(), int(page.x), int(page.y)), theme.background));
    // The caret's column of pixels, between "Plain" and " words".
    const Rect caret = view->caretRect(5);
    const Point mid = view->convertPointToView(Point(caret.midX(), caret.midY()), nullptr);
    int accent = 0;
    for (int x = int(mid.x) - 2; x <= int(mid.x) + 2; ++x)
        accent += near(pixelAt(surface.get(), x, int(mid.y)), theme.accent, 24) ? 1 : 0;
    EXPECT_GT(accent, 0);
}

// Markdown source is kept as typed: straight quotes, double hyphens and a bare address
// without a link.
TEST_F(EditorSettingsTest, TypedTextIsKeptAsTyped) {
    open(u"\n");
    view->setSelectedRange(Range{0, 0});
    const std::u16string typed = u"\"Quoted\" -- 'single' --- see https://example.com/x";
    type(typed);
    EXPECT_EQ(text(), utf8FromUTF16(typed) + "\n");
    for (std::int64_t i = 0; i < storage->length(); ++i)
        EXPECT_FALSE(storage->attribute(AttributeName::link, i)) << i;
}

} // namespace
