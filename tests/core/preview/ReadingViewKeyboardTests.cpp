// The reading view on the keyboard: it has no caret, so the keys that move one elsewhere scroll
// the document, by a page less a tenth (as GTK's text views page), by a line, or to either end.

#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/Window.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quillmere {
namespace {

using namespace platform;

std::u16string longDocument(int sections) {
    std::u16string text;
    for (int s = 0; s < sections; ++s) {
        text += u"## Section " + utf16FromUTF8(std::to_string(s)) + u"\n\n";
        for (int p = 0; p < 3; ++p)
            text += u"A paragraph of the reading view that runs on for long enough to wrap onto "
                    u"a second line of the column, with *emphasis* and `code`.\n\n";
    }
    return text;
}

struct ReadingWindow {
    RenderedMarkdown rendered;
    std::shared_ptr<MarkdownPreviewView> preview;
    std::shared_ptr<Window> window;
    CairoSurfacePtr surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 820, 600)};
    CairoPtr cr{cairo_create(surface.get())};

    explicit ReadingWindow(int sections)
        : rendered(
              MarkdownRenderer(Theme::standard(), std::nullopt).render(longDocument(sections))),
          preview(std::make_shared<MarkdownPreviewView>(Theme::standard())),
          window(std::make_shared<Window>(Rect(0, 0, 820, 600))) {
        window->setContentView(preview);
        window->makeKeyAndOrderFront();
        preview->display(rendered);
        // Nothing is laid out behind the test's back.
        preview->textView()->layoutManager()->setBackgroundLayoutEnabled(false);
        window->makeFirstResponder(preview->textView());
        draw();
    }
    void draw() {
        window->layoutIfNeeded();
        window->display(cr.get(), window->contentView()->frame());
    }
    ClipView& clip() const { return *preview->scrollView()->contentView(); }
    double top() const { return clip().bounds().minY(); }
    double page() const { return clip().bounds().height(); }
    // The largest top: the last line of the text at the bottom of the visible area.
    double end() const { return preview->textView()->frame().height() - page(); }
    void press(Key key, ModifierFlags modifiers = ModifierFlags::none, std::u16string text = {}) {
        window->sendEvent(Event::key(EventType::keyDown, text, key, modifiers)
                              .withCharactersIgnoringModifiers(text));
        draw();
    }
};

class ReadingViewKeyboardTest : public testing::Test {
protected:
    void SetUp() override { Clock::setCurrent(clock); }
    void TearDown() override { Clock::setCurrent(nullptr); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(50);
};

TEST_F(ReadingViewKeyboardTest, KeysScrollByPagesLinesAndToTheEnds) {
    constexpr auto none = ModifierFlags::none;
    constexpr auto shift = ModifierFlags::shift;
    constexpr auto control = ModifierFlags::control;
    const double line = ScrollView::lineScroll;
    struct Case {
        const char* name;
        Key key;
        ModifierFlags modifiers;
        std::u16string text;
        double from; // top before the key
        double by;   // expected change, in pages (nine tenths of the visible height), else points
        bool inPages;
        int toEnd = 0; // -1: to the top, 1: to the end (then `by` is not used)
    };
    const Case cases[] = {
        {"Page Down", Key::pageDown, none, u"", 0, 1, true},
        {"Page Up", Key::pageUp, none, u"", 2000, -1, true},
        {"Space", Key::character, none, u" ", 0, 1, true},
        {"Shift+Space", Key::character, shift, u" ", 2000, -1, true},
        {"Down", Key::down, none, u"", 0, line, false},
        {"Up", Key::up, none, u"", 2000, -line, false},
        {"Home", Key::home, none, u"", 2000, 0, false, -1},
        {"Ctrl+Home", Key::home, control, u"", 2000, 0, false, -1},
        {"End", Key::end, none, u"", 0, 0, false, 1},
        {"Ctrl+End", Key::end, control, u"", 0, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadingWindow reading(200);
        reading.clip().scrollTo(Point(0, c.from));
        reading.draw();
        ASSERT_EQ(reading.top(), c.from);
        const double page = std::floor(reading.page() * 0.9);
        reading.press(c.key, c.modifiers, c.text);
        if (c.toEnd < 0) {
            EXPECT_EQ(reading.top(), 0);
        } else if (c.toEnd > 0) {
            // The real end: laid out to the last line, which shows at the bottom.
            TextView& view = *reading.preview->textView();
            EXPECT_FALSE(view.isHeightEstimated());
            EXPECT_EQ(reading.top(), reading.end());
            const std::int64_t length = view.textStorage()->length();
            const Rect last = view.layoutManager()->lineFragmentRect(length - 1);
            EXPECT_LE(last.maxY() + view.textContainerOrigin().y, reading.top() + reading.page());
        } else {
            EXPECT_EQ(reading.top(), c.from + (c.inPages ? c.by * page : c.by));
        }
    }
}

TEST_F(ReadingViewKeyboardTest, PageDownStepsThroughTheDocumentAPageAtATime) {
    ReadingWindow reading(200);
    const double page = std::floor(reading.page() * 0.9);
    for (int i = 1; i <= 5; ++i) {
        reading.press(Key::pageDown);
        EXPECT_EQ(reading.top(), i * page);
    }
    EXPECT_LT(reading.top(), reading.end());
}

} // namespace
} // namespace quillmere
