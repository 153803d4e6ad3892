// The end of a document in the reading view: whatever its last block (a list, a table, a
// paragraph, a code block, a picture) and whatever the window's height, its last line is drawn
// where the layout puts it, and the view is tall enough for it and the bottom margin.

#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTestSupport.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Window.hpp"
#include "support/Fixtures.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace quillmere {
namespace {

using namespace platform;

enum class Ending { list, table, paragraph, code, picture };

struct Document {
    const char* name;
    Ending ending;
    bool isLong;
};

// A document whose last block is of the given kind. A long one starts with long paragraphs and
// ends with many short lines: the head says little about how tall the rest is, so a height
// guessed from the head falls short of the end.
std::u16string markdown(const Document& document) {
    std::u16string text = u"# The document\n\n";
    const int head = document.isLong ? 16 : 1;
    for (int i = 0; i < head; ++i)
        text += u"A paragraph with some text that goes on for a while so that it wraps once or "
                u"twice in the reading column, and then a few more words to make it longer.\n\n";
    const int tail = document.isLong ? 40 : 3;
    switch (document.ending) {
    case Ending::list:
        for (int i = 0; i < tail; ++i)
            text += u"- item " + std::u16string(1, char16_t(u'a' + i % 26)) + u"\n";
        text += u"- the last item\n";
        break;
    case Ending::table:
        text += u"| Name | Value |\n|---|---|\n";
        for (int i = 0; i < tail; ++i)
            text += u"| row | " + std::u16string(1, char16_t(u'a' + i % 26)) + u" |\n";
        text += u"| last | row |\n";
        break;
    case Ending::paragraph:
        for (int i = 0; i < tail; ++i)
            text += u"Short.\n\n";
        text += u"The last paragraph.\n";
        break;
    case Ending::code:
        text += u"```\n";
        for (int i = 0; i < tail; ++i)
            text += u"code\n";
        text += u"the last line of code\n```\n";
        break;
    case Ending::picture:
        for (int i = 0; i < tail; ++i)
            text += u"![a picture](picture.png)\n\n";
        text += u"![the last picture](picture.png)\n";
        break;
    }
    return text;
}

const Document documents[] = {
    {"short list", Ending::list, false},
    {"short table", Ending::table, false},
    {"short paragraph", Ending::paragraph, false},
    {"short code", Ending::code, false},
    {"short picture", Ending::picture, false},
    {"long list", Ending::list, true},
    {"long table", Ending::table, true},
    {"long paragraph", Ending::paragraph, true},
    {"long code", Ending::code, true},
    {"long picture", Ending::picture, true},
};

// Window heights, in points: shorter than the initial frame of a reading view, and taller.
const double heights[] = {500, 1600, 3000};

class ReadingViewEndTest : public previewtest::PreviewTest {
protected:
    struct Shown {
        std::shared_ptr<MarkdownPreviewView> preview;
        std::shared_ptr<Window> window;
        TextView* text() const { return preview->textView().get(); }
        LayoutManager* layoutManager() const { return text()->layoutManager(); }
    };

    static CairoSurfacePtr draw(const Shown& shown) {
        const Rect frame = shown.window->contentView()->frame();
        CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(frame.width()),
                                                           int(frame.height())));
        CairoPtr cr(cairo_create(surface.get()));
        shown.window->display(cr.get(), frame);
        cairo_surface_flush(surface.get());
        return surface;
    }

    // As the preview plug-in does: the view displays the rendering first, then moves into a
    // window of the wanted size, which lays it out and draws it at once (no idle loop runs).
    static Shown show(const Document& document, double height, double firstHeight = 0) {
        Shown shown;
        const URL base = URL::fileURL(testsupport::fixturePath("images/document.md"));
        const RenderedMarkdown rendered =
            MarkdownRenderer(Theme::standard(), base).render(markdown(document));
        shown.preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
        shown.preview->display(rendered);
        shown.window =
            std::make_shared<Window>(Rect(0, 0, 820, firstHeight > 0 ? firstHeight : height));
        shown.window->setContentView(shown.preview);
        shown.window->layoutIfNeeded();
        if (firstHeight > 0) {
            // Shown in a smaller window first, which then grows.
            draw(shown);
            shown.window->setContentSize(Size(820, height));
        }
        return shown;
    }

    static std::uint32_t pixel(cairo_surface_t* surface, int x, int y) {
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffff;
    }

    // The index of the text's last visible character (not a line break).
    static std::int64_t lastCharacter(const Shown& shown) {
        const std::u16string_view text = shown.text()->string();
        std::int64_t index = std::int64_t(text.size()) - 1;
        while (index > 0 && (text[std::size_t(index)] == u'\n' || text[std::size_t(index)] == u' '))
            --index;
        return index;
    }

    // The last line's used rectangle in the window.
    static Rect lastLineInWindow(const Shown& shown) {
        const Rect used = shown.layoutManager()->lineFragmentUsedRect(lastCharacter(shown));
        const Point origin = shown.text()->textContainerOrigin();
        return shown.text()->convertRectToView(used.offsetBy(origin.x, origin.y), nullptr);
    }

    // Where the text ends in the text view: its last line, or the bottom edge of the blocks
    // (a table's border, a code block's panel) around it.
    static double textBottom(const Shown& shown) {
        LayoutManager* manager = shown.layoutManager();
        const std::int64_t last = lastCharacter(shown);
        double bottom = manager->lineFragmentRect(last).maxY();
        const auto style = shown.text()
                               ->textStorage()
                               ->attribute(AttributeName::paragraphStyle, last)
                               .paragraphStyle();
        if (style)
            for (const auto& block : style->textBlocks())
                bottom = std::max(bottom, manager->boundsRect(*block, last).maxY());
        return bottom + shown.text()->textContainerOrigin().y;
    }

    // Pixels that differ from the background inside a rectangle of the window.
    static int inkIn(cairo_surface_t* surface, const Rect& rect) {
        const std::uint32_t background = pixel(surface, 2, int(rect.midY()));
        int ink = 0;
        for (int y = int(std::ceil(rect.minY())); y < int(rect.maxY()); ++y)
            for (int x = int(std::ceil(rect.minX())); x < int(rect.maxX()); ++x)
                ink += pixel(surface, x, y) != background;
        return ink;
    }
};

TEST_F(ReadingViewEndTest, TheLastLineIsDrawnAndReachable) {
    for (const Document& document : documents) {
        for (const double height : heights) {
            for (const double firstHeight : {0.0, 300.0}) {
                SCOPED_TRACE(std::string(document.name) + " in a window " +
                             std::to_string(int(height)) + " points tall" +
                             (firstHeight > 0 ? ", grown from a smaller one" : ""));
                Shown shown = show(document, height, firstHeight);
                // Drawn and measured before anything asks for the last line, which lays the text
                // out to its end.
                CairoSurfacePtr picture = draw(shown);
                double viewHeight = shown.text()->frame().height();
                Rect last = lastLineInWindow(shown);
                if (last.maxY() > height) {
                    // The end is below the window: scrolling to the end brings it in.
                    shown.preview->scrollView()->tryToPerform("scrollToEndOfDocument:", nullptr);
                    picture = draw(shown);
                    viewHeight = shown.text()->frame().height();
                    last = lastLineInWindow(shown);
                }
                ASSERT_LE(last.maxY(), height);
                ASSERT_GE(last.minY(), 0);
                EXPECT_GT(inkIn(picture.get(), last), 0);
                EXPECT_GE(viewHeight,
                          textBottom(shown) + shown.preview->scrollView()->verticalInset);
            }
        }
    }
}

} // namespace
} // namespace quillmere
