// A rendered document in the platform's text view, drawn headless: the picture shows the
// selection, the caret, a link and a misspelt word as a person would see them.

#include "core/render/MarkdownRenderer.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/SpellChecker.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/Window.hpp"
#include "support/TemporaryDirectory.hpp"

#include <cairo.h>

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

using namespace platform;

struct Stack {
    std::shared_ptr<TextStorage> storage;
    std::shared_ptr<ScrollView> scrollView;
    std::shared_ptr<TextView> view;
};

// The stack the product builds: storage, layout manager, width-tracking container, text view
// as the document of a scroll view.
Stack makeStack(const RenderedMarkdown& rendered, Rect frame) {
    Stack stack;
    stack.storage = std::make_shared<TextStorage>(*rendered.attributedString);
    auto layoutManager = std::make_shared<LayoutManager>();
    stack.storage->addLayoutManager(layoutManager);
    stack.scrollView = std::make_shared<ScrollView>(frame);
    stack.scrollView->setHasVerticalScroller(true);
    const Size content = stack.scrollView->contentSize();
    auto container = std::make_shared<TextContainer>(Size(content.width, 1e7));
    container->setWidthTracksTextView(true);
    layoutManager->addTextContainer(container);
    stack.view = std::make_shared<TextView>(Rect(0, 0, content.width, content.height), container);
    stack.view->setTextContainerInset(Size(12, 10));
    stack.view->setAutoresizingMask(Autoresizing::widthSizable);
    stack.scrollView->setDocumentView(stack.view);
    return stack;
}

std::uint32_t pixelAt(cairo_surface_t* surface, double x, double y) {
    cairo_surface_flush(surface);
    const auto* row =
        cairo_image_surface_get_data(surface) + int(y) * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[int(x)];
}

bool isReddish(std::uint32_t pixel) {
    const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    return r > 150 && g < 120 && b < 120;
}

TEST(RenderedTextView, DrawsSelectionCaretLinkAndMisspelling) {
    auto clock = std::make_shared<ManualClock>(10);
    Clock::setCurrent(clock);
    const std::u16string markdown =
        u"# Reading notes\n\n"
        u"The quick brown fox jumps over the lazy dog. This line has a mispelt word and a "
        u"[link to the site](https://example.org/) in the middle.\n\n"
        u"- first item\n- second item with `code`\n";
    const RenderedMarkdown rendered =
        MarkdownRenderer(Theme::standard(), std::nullopt).render(markdown);
    auto window = std::make_shared<Window>(Rect(0, 0, 520, 460));
    auto root = std::make_shared<View>();
    window->setContentView(root);
    window->makeKeyAndOrderFront();

    Stack top = makeStack(rendered, Rect(0, 0, 520, 230));
    Stack bottom = makeStack(rendered, Rect(0, 230, 520, 230));
    root->addSubview(top.scrollView);
    root->addSubview(bottom.scrollView);
    const std::u16string& text = top.storage->string();
    const auto at = [&](std::u16string_view s) { return std::int64_t(text.find(s)); };

    // Top: the selection over "brown fox", in a view that has the keyboard.
    top.view->setContinuousSpellCheckingEnabled(true);
    window->makeFirstResponder(top.view);
    top.view->setSelectedRange(Range{at(u"brown"), 9});
    // Bottom: the caret after "quick", blinking on.
    bottom.view->setContinuousSpellCheckingEnabled(true);
    window->makeFirstResponder(bottom.view);
    clock->advance(0.01);
    bottom.view->setSelectedRange(Range{at(u"quick") + 5, 0});
    ASSERT_TRUE(bottom.view->isCaretVisible());

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 520, 460);
    cairo_t* cr = cairo_create(surface);
    window->display(cr, Rect(0, 0, 520, 460));
    cairo_destroy(cr);
    // QM_KEEP_PICTURES keeps the picture for a look by eye.
    const testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("rendered-text-view.png").string();
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);

    // The selection is drawn behind its text (unfocused view: grey, never the background).
    const Rect selection = top.view->rectsForRange(Range{at(u"brown"), 9}).front();
    const Point selected =
        top.view->convertPointToView(Point(selection.minX() + 1, selection.minY() + 1), nullptr);
    EXPECT_NE(pixelAt(surface, selected.x, selected.y), pixelAt(surface, 515, 225));
    // The caret is a line in the insertion point colour.
    const Rect caret = bottom.view->caretRect(at(u"quick") + 5);
    const Point caretPoint =
        bottom.view->convertPointToView(Point(caret.minX(), caret.midY()), nullptr);
    EXPECT_NE(pixelAt(surface, caretPoint.x, caretPoint.y),
              pixelAt(surface, caretPoint.x + 3, caretPoint.y - 1));
    // The misspelt word is underlined in red.
    SpellChecker probe;
    if (probe.isAvailable() && probe.language().rfind("en", 0) == 0) {
        const auto misspelt = top.view->misspelledRanges();
        ASSERT_FALSE(misspelt.empty());
        EXPECT_EQ(text.substr(std::size_t(misspelt.front().location),
                              std::size_t(misspelt.front().length)),
                  u"mispelt");
        const Rect word = top.view->rectsForRange(misspelt.front()).front();
        bool red = false;
        for (double y = word.maxY() - 4; y < word.maxY(); y += 0.5)
            for (double x = word.minX(); x < word.maxX() && !red; x += 1) {
                const Point p = top.view->convertPointToView(Point(x, y), nullptr);
                red = isReddish(pixelAt(surface, p.x, p.y));
            }
        EXPECT_TRUE(red);
    }
    cairo_surface_destroy(surface);
    Clock::setCurrent(nullptr);
}

} // namespace
} // namespace quillmere
