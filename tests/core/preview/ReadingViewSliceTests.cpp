// The reading view rendered in slices: once every slice is in, the text, its attributes, the
// headings and tables, the layout and the pixels are those of the same document rendered in one
// step, wherever the rendering started and however small its slices; meanwhile whatever needs the
// whole text (a heading link, select all, a search) completes it first, and what shows keeps its
// place while text is put in front of it.

#include "PreviewTestSupport.hpp"

#include "../render/RenderDump.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/TextFinder.hpp"

#include <cairo.h>
#include <glib.h>

#include <string>

namespace quillmere::previewtest {
namespace {

using quillmere::testing::RenderDump;

// A document with every kind of top-level block, tables between paragraphs and at the end
// (a table owes space to the block after it), headings whose titles repeat (their slugs count
// the ones before), front matter, and pictures.
std::u16string mixedDocument() {
    std::string text = "---\ntitle: Slices\n---\n";
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        text += "# Part\n\nA paragraph " + n + " with *emphasis*, `code` and a [link](#part).\n\n";
        text += "| a | b |\n|---|:-:|\n| " + n + " | wide cell text |\n\n";
        text += "> [!NOTE]\n> A callout " + n + ".\n\n- one\n- two\n  1. nested\n\n";
        text += "```\ncode " + n + "\n```\n\n---\n\n## Part " + n + "\n\n";
    }
    text += testsupport::readFixture("render/showcase.md");
    text += "\n\n| last | table |\n|---|---|\n| x | y |\n";
    return platform::utf16FromUTF8(text);
}

MarkdownRenderer renderer() { return MarkdownRenderer(Theme::standard(), std::nullopt); }

// A reading view in a window of its own, showing a document.
struct Shown {
    std::shared_ptr<MarkdownPreviewView> preview =
        std::make_shared<MarkdownPreviewView>(Theme::standard());
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 820, 700));

    Shown() {
        preview->setFrame(Rect(0, 0, 820, 700));
        window->setContentView(preview);
        window->makeKeyAndOrderFront();
    }
    TextView& text() const { return *preview->textView(); }
    bool finishIdle() const {
        return RunLoop::main().runUntil([&] { return !preview->isRenderingInSlices(); }, 60);
    }
    // What the view shows as one rendering: its text, headings and tables.
    RenderedMarkdown rendering() {
        RenderedMarkdown shown;
        const std::vector<Heading> headings = preview->headings();
        shown.attributedString = std::make_shared<AttributedString>(*text().textStorage());
        shown.headings = headings;
        shown.tables = std::dynamic_pointer_cast<PreviewTextView>(preview->textView())->tables;
        return shown;
    }
    std::string layoutDump() {
        text().layoutManager()->ensureLayout();
        return text().layoutManager()->dump();
    }
    void scrollTo(double y) {
        window->layoutIfNeeded();
        const std::shared_ptr<ClipView> clip = text().enclosingClipView();
        clip->scrollToPoint(Point(0, y));
        preview->scrollView()->reflectScrolledClipView(*clip);
    }
    // The window drawn, as pixels, but for the strip of the overlay scroller at the right
    // (shown for a while after each scroll).
    std::string pixels() {
        window->layoutIfNeeded();
        const Rect frame = window->contentView()->frame();
        CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(frame.width()),
                                                           int(frame.height())));
        CairoPtr cr(cairo_create(surface.get()));
        window->display(cr.get(), frame);
        cairo_surface_flush(surface.get());
        const auto* data =
            reinterpret_cast<const char*>(cairo_image_surface_get_data(surface.get()));
        const int stride = cairo_image_surface_get_stride(surface.get());
        std::string rows;
        for (int y = 0; y < int(frame.height()); ++y)
            rows.append(data + y * stride, std::size_t(4 * (int(frame.width()) - 20)));
        return rows;
    }
};

struct SliceCase {
    const char* name;
    double start;             // where the rendering starts, as a fraction of the source
    std::int64_t sliceLength; // source units a slice
};

class ReadingViewSlices : public ::testing::TestWithParam<SliceCase> {};

TEST_P(ReadingViewSlices, GiveTheRenderingLayoutAndPixelsOfOneStep) {
    const std::u16string source = mixedDocument();
    Shown whole;
    whole.preview->display(renderer().render(source));
    Shown sliced;
    sliced.preview->sliceLength = GetParam().sliceLength;
    sliced.preview->displayInSlices(renderer(), ParsedMarkdown(source),
                                    std::int64_t(GetParam().start * double(source.size())));
    ASSERT_TRUE(sliced.preview->isRenderingInSlices()) << "rendered at once";
    ASSERT_LT(sliced.text().textStorage()->length(), whole.text().textStorage()->length());
    // Drawn and scrolled while it renders, as a reader does.
    sliced.pixels();
    sliced.scrollTo(200);
    ASSERT_TRUE(sliced.finishIdle());

    RenderedMarkdown expected = whole.rendering();
    RenderedMarkdown got = sliced.rendering();
    EXPECT_EQ(RenderDump(got).dump(), RenderDump(expected).dump());
    EXPECT_EQ(sliced.layoutDump(), whole.layoutDump());
    for (double y : {0.0, 1500.0}) {
        whole.scrollTo(y);
        sliced.scrollTo(y);
        EXPECT_TRUE(sliced.pixels() == whole.pixels()) << "pixels differ at " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ReadingViewSlices,
                         ::testing::Values(SliceCase{"top", 0, 64},
                                           SliceCase{"topOneBlockASlice", 0, 1},
                                           SliceCase{"middle", 0.5, 100}, SliceCase{"end", 1, 64},
                                           SliceCase{"endOneBlockASlice", 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadingViewSlicesMeanwhile, WholeTextUsesCompleteTheRenderingFirst) {
    const std::u16string source = mixedDocument();
    const RenderedMarkdown whole = renderer().render(source);
    const std::int64_t length = whole.attributedString->length();
    const std::size_t headings = whole.headings.size();
    using Use = std::function<void(Shown&)>;
    const std::vector<std::pair<const char*, Use>> uses = {
        {"select all", [](Shown& shown) { shown.text().selectAll(nullptr); }},
        {"search", [](Shown& shown) { shown.text().finder().setSearchText(u"Part 11"); }},
        {"headings", [&](Shown& shown) { EXPECT_EQ(shown.preview->headings().size(), headings); }},
    };
    for (const auto& [name, use] : uses) {
        SCOPED_TRACE(name);
        Shown shown;
        shown.preview->sliceLength = 64;
        shown.preview->displayInSlices(renderer(), ParsedMarkdown(source), 0);
        ASSERT_TRUE(shown.preview->isRenderingInSlices());
        use(shown);
        EXPECT_FALSE(shown.preview->isRenderingInSlices());
        EXPECT_EQ(shown.text().textStorage()->length(), length);
    }
    Shown shown;
    shown.preview->sliceLength = 64;
    shown.preview->displayInSlices(renderer(), ParsedMarkdown(source), 0);
    shown.text().selectAll(nullptr);
    EXPECT_EQ(shown.text().selectedRange(), (Range{0, length}));
}

TEST(ReadingViewSlicesMeanwhile, TheEndStaysInViewWhileTheTextAboveComesIn) {
    const std::u16string source = mixedDocument();
    Shown shown;
    shown.preview->sliceLength = 256;
    shown.preview->displayInSlices(renderer(), ParsedMarkdown(source), std::int64_t(source.size()));
    shown.window->layoutIfNeeded();
    shown.text().layOutEndOfText();
    shown.scrollTo(shown.text().frame().maxY() -
                   shown.text().enclosingClipView()->bounds().height());
    auto endShows = [&] {
        const std::shared_ptr<ClipView> clip = shown.text().enclosingClipView();
        EXPECT_GE(clip->bounds().maxY(), shown.text().frame().maxY() - 0.5);
    };
    endShows();
    int slices = 0;
    while (shown.preview->isRenderingInSlices() && slices < 10000) {
        g_main_context_iteration(nullptr, FALSE); // one slice at a time
        shown.window->layoutIfNeeded();
        endShows();
        ++slices;
    }
    EXPECT_GT(slices, 1);
    EXPECT_FALSE(shown.preview->isRenderingInSlices());
}

} // namespace
} // namespace quillmere::previewtest
