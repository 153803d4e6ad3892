// Scrolling to either end of the text keeps the column's margins: at the top the top inset shows
// above the first line, at the end the bottom inset below the last line (or a table's last
// border), in the reading view and the editor, whether the scroll view or the text view (the
// caret's document movements) does the scrolling.

#include "core/editor/EditorTextView.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Window.hpp"
#include "support/TemporaryDirectory.hpp"

#include <cairo.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace quillmere {
namespace {

using namespace platform;

// Paragraphs, then a table: the end of the text is a table's bottom border.
std::u16string document(int paragraphs) {
    std::u16string text = u"# A heading at the top\n\n";
    for (int i = 0; i < paragraphs; ++i)
        text += u"A paragraph of reading text that fills a line of the column or two, so that "
                u"the document is as long as wanted.\n\n";
    text += u"| Name | Value |\n|---|---|\n| first | 1 |\n| last | 2 |\n";
    return text;
}

class ScrollToEndsTest : public testing::Test {
protected:
    void SetUp() override { Clock::setCurrent(clock); }
    void TearDown() override {
        RunLoop::main().runPending();
        Clock::setCurrent(nullptr);
    }

    struct Stack {
        std::shared_ptr<Window> window;
        std::shared_ptr<ColumnScrollView> scrollView;
        std::shared_ptr<TextView> textView;
        std::shared_ptr<View> keep; // the reading view, or the editor's storage holder
        std::shared_ptr<TextStorage> storage;
    };

    static Stack reading(const std::u16string& text) {
        Stack s;
        auto preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
        preview->display(MarkdownRenderer(Theme::standard(), std::nullopt).render(text));
        s.window = std::make_shared<Window>(Rect(0, 0, 820, 600));
        s.window->setContentView(preview);
        s.scrollView = preview->scrollView();
        s.textView = preview->textView();
        s.keep = preview;
        return s;
    }

    static Stack editor(const std::u16string& text) {
        Stack s;
        s.storage = std::make_shared<TextStorage>(text);
        const auto stack = EditorTextView::make(s.storage, Theme::standard());
        s.window = std::make_shared<Window>(Rect(0, 0, 820, 600));
        s.window->setContentView(stack.scrollView);
        s.scrollView = stack.scrollView;
        s.textView = stack.textView;
        return s;
    }

    // The bottom of the text in the text view: its last line, or the blocks around it.
    static double textBottom(const Stack& s) {
        LayoutManager* manager = s.textView->layoutManager();
        const std::int64_t last = s.textView->textLength() - 1;
        double bottom = manager->lineFragmentRect(last).maxY();
        if (const auto style = s.storage ? nullptr
                                         : s.textView->textStorage()
                                               ->attribute(AttributeName::paragraphStyle, last)
                                               .paragraphStyle())
            for (const auto& block : style->textBlocks())
                bottom = std::max(bottom, manager->boundsRect(*block, last).maxY());
        return bottom + s.textView->textContainerOrigin().y;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(10);
};

TEST_F(ScrollToEndsTest, TheInsetsShowAtBothEnds) {
    struct Way {
        const char* name;
        bool byTextView; // the text view's caret movement, else the scroll view's scrolling
    };
    const Way ways[] = {{"scroll view", false}, {"caret", true}};
    for (const bool isEditor : {false, true}) {
        for (const int paragraphs : {60, 2}) {
            for (const Way& way : ways) {
                SCOPED_TRACE(std::string(isEditor ? "editor" : "reading view") + ", " +
                             std::to_string(paragraphs) + " paragraphs, by the " + way.name);
                const std::u16string text = document(paragraphs);
                Stack s = isEditor ? editor(text) : reading(text);
                s.window->layoutIfNeeded();
                const auto clip = s.scrollView->contentView();
                const double inset = s.scrollView->verticalInset;
                const auto perform = [&](const char* scroll, const char* caret) {
                    if (way.byTextView)
                        s.textView->tryToPerform(caret, nullptr);
                    else
                        s.scrollView->tryToPerform(scroll, nullptr);
                    s.window->layoutIfNeeded();
                };

                perform("scrollToEndOfDocument:", "moveToEndOfDocument:");
                const double bottom = textBottom(s);
                EXPECT_GE(s.textView->frame().height(), bottom + inset);
                EXPECT_GE(clip->bounds().maxY(), bottom + inset - 0.5);
                EXPECT_LE(clip->bounds().maxY(), s.textView->frame().maxY() + 0.5);

                // From the middle of the text back to the top.
                clip->scrollToPoint(Point(0, std::max(0.0, bottom / 2 - 300)));
                s.scrollView->reflectScrolledClipView(*clip);
                perform("scrollToBeginningOfDocument:", "moveToBeginningOfDocument:");
                EXPECT_EQ(clip->bounds().minY(), 0);
            }
        }
    }
}

// Pictures of both ends, light and dark (QM_KEEP_PICTURES keeps them): the rows of the margin
// above the first line and below the last one hold nothing but the background.
TEST_F(ScrollToEndsTest, PicturesOfBothEndsShowTheMargins) {
    const testsupport::TemporaryDirectory directory;
    for (const bool isEditor : {false, true}) {
        for (const int paragraphs : {60, 2}) {
            for (const bool dark : {false, true}) {
                const std::string name = std::string(isEditor ? "editor" : "reading") + "-" +
                                         (paragraphs > 2 ? "long" : "short") + "-" +
                                         (dark ? "dark" : "light");
                SCOPED_TRACE(name);
                const std::u16string text = document(paragraphs);
                Stack s = isEditor ? editor(text) : reading(text);
                s.window->setAppearance(dark ? Appearance::dark() : Appearance::light());
                s.window->makeKeyAndOrderFront();
                s.window->layoutIfNeeded();
                for (const bool atEnd : {true, false}) {
                    s.textView->tryToPerform(
                        atEnd ? "moveToEndOfDocument:" : "moveToBeginningOfDocument:", nullptr);
                    s.window->layoutIfNeeded();
                    CairoSurfacePtr surface(
                        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 820, 600));
                    {
                        CairoPtr cr(cairo_create(surface.get()));
                        s.window->display(cr.get(), Rect(0, 0, 820, 600));
                    }
                    cairo_surface_flush(surface.get());
                    const std::string file =
                        directory.file(name + (atEnd ? "-end.png" : "-top.png")).string();
                    EXPECT_EQ(cairo_surface_write_to_png(surface.get(), file.c_str()),
                              CAIRO_STATUS_SUCCESS);
                    // The margin's rows, a little less than the inset (the caret's line may
                    // reach into it by its descent), away from the scroller at the right.
                    const int stride = cairo_image_surface_get_stride(surface.get());
                    const unsigned char* data = cairo_image_surface_get_data(surface.get());
                    const auto pixel = [&](int x, int y) {
                        return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
                    };
                    const int firstRow = atEnd ? 600 - 20 : 0;
                    const std::uint32_t background = pixel(2, firstRow);
                    int ink = 0;
                    for (int y = firstRow; y < firstRow + 20; ++y)
                        for (int x = 0; x < 780; ++x)
                            ink += pixel(x, y) != background;
                    EXPECT_EQ(ink, 0) << (atEnd ? "at the end" : "at the top");
                }
            }
        }
    }
}

} // namespace
} // namespace quillmere
