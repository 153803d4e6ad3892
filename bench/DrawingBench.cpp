// Drawing one screen of a text view as the view draws it (the layout manager's backgrounds,
// then its glyphs, for the glyphs of the screen's rectangle), in texts of 100 KB, 1 MB and
// 10 MB: the reading view (rendered text in a reading column: inline code rectangles, text-block
// backgrounds, tables) and the editor (the source styled by the editor's styler: code-block bands
// across the container). The three texts hold the same 100 KB of Markdown around the drawn screen
// (the larger ones with other generated text before and after it), so every size draws the same
// pixels; a draw should cost the same at every size. The three are drawn in turn in one loop
// and timed by the thread's CPU time, so machine load falls on all of them alike:
//   draw_ms_100KB, draw_ms_1MB, draw_ms_10MB  one screen (backgrounds and glyphs), mean
//   background_ms_*                           of which the backgrounds
//   ratio_10MB, ratio_1MB                     the larger text's draw over the 100 KB text's
#include "support/CorpusGenerator.hpp"
#include "support/SideBySide.hpp"

#include "core/editor/EditorStyler.hpp"
#include "core/editor/SyntaxSnapshot.hpp"
#include "core/layout/ColumnTextContainer.hpp"
#include "core/layout/QuillmereLayoutManager.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "core/render/Theme.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/graphics/Drawing.hpp"
#include "platform/text/TextStorage.hpp"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

using platform::Range;
using platform::Rect;

namespace {

using quillmere::bench::corpus100KB;
using quillmere::bench::corpus10MB;
using quillmere::bench::corpus1MB;

constexpr double viewWidth = 820;                   // points, a reading window of ordinary size
constexpr double screenHeight = 1000;               // points
constexpr std::size_t layoutCacheBudget = 8u << 20; // bytes, the layout manager's own default
// The paragraph that marks where the shared 100 KB begins in every text.
constexpr std::u16string_view marker = u"Drawn screen marker";
// UTF-16 units of the shared text laid out after the marker: well past the screen's bottom.
constexpr std::int64_t sharedLaidOut = 80000;

using quillmere::bench::threadSeconds;

// Markdown of about `units` UTF-16 units with the shared 100 KB in its middle, the marker
// paragraph before it.
std::u16string markdownOfSize(std::size_t units) {
    quillmere::bench::CorpusAround corpus =
        quillmere::bench::generateMarkdownCorpusAroundUTF16(units);
    corpus.text.insert(std::size_t(corpus.shared.location), std::u16string(marker) + u"\n\n");
    return std::move(corpus.text);
}

enum class ViewKind { reading, editor };

// A text laid out as a view of the kind lays it out, and one screen of it.
struct DrawnView {
    DrawnView(ViewKind kind, std::size_t units) {
        const std::u16string markdown = markdownOfSize(units);
        layoutManager = std::make_shared<quillmere::QuillmereLayoutManager>();
        layoutManager->setBackgroundLayoutEnabled(false);
        if (kind == ViewKind::reading) {
            quillmere::MarkdownRenderer renderer(quillmere::Theme::standard(), std::nullopt);
            quillmere::RenderedMarkdown rendered = renderer.render(markdown);
            storage = std::make_shared<platform::TextStorage>(*rendered.attributedString);
            auto column =
                std::make_shared<quillmere::ColumnTextContainer>(platform::Size{viewWidth, 1e9});
            column->visibleWidth = viewWidth;
            column->columnInset = std::floor((viewWidth - 720) / 2);
            column->edgeInset = 28;
            container = column;
        } else {
            quillmere::EditorStyler styler(quillmere::Theme::standard());
            storage = std::make_shared<platform::TextStorage>(markdown, styler.baseAttributes());
            styler.apply(quillmere::SyntaxSnapshot(markdown), *storage, {}, std::nullopt);
            container = std::make_shared<platform::TextContainer>(platform::Size{viewWidth, 1e9});
        }
        layoutManager->addTextContainer(container);
        storage->addLayoutManager(layoutManager);

        // The screen lies in the middle of the shared text, 12000 points below the marker.
        // The shared text is laid out from the marker on: far down a large text, a query lays
        // out from near its target and holds the text above as estimated heights, so a point
        // 12000 below the marker would otherwise fall on other text in each size.
        const auto at = storage->string().find(marker);
        layoutManager->ensureLayoutForCharacterRange(Range{std::int64_t(at), sharedLaidOut});
        const double top = layoutManager->lineFragmentRect(std::int64_t(at)).minY() + 12000;
        screen = Rect(0, top, viewWidth, screenHeight);
        layoutManager->ensureLayout(screen);

        surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(viewWidth), int(screenHeight));
        cairo = cairo_create(surface);
        cairo_translate(cairo, 0, -screen.minY());
    }
    ~DrawnView() {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    DrawnView(const DrawnView&) = delete;
    DrawnView& operator=(const DrawnView&) = delete;

    // Draws the screen as the text view does; adds the time of the backgrounds and of the
    // whole draw.
    void draw(double& backgroundSeconds, double& drawSeconds) {
        const double start = threadSeconds();
        platform::fillRect(cairo, screen, platform::Color::textBackground(),
                           platform::Appearance::light());
        layoutManager->setDrawingTarget({cairo, platform::Appearance::light()});
        const Range glyphs = layoutManager->glyphRange(screen);
        layoutManager->drawBackground(glyphs, {0, 0});
        const double backgrounds = threadSeconds();
        layoutManager->drawGlyphs(glyphs, {0, 0});
        layoutManager->setDrawingTarget({});
        cairo_surface_flush(surface);
        const double end = threadSeconds();
        backgroundSeconds += backgrounds - start;
        drawSeconds += end - start;
    }

    bool hasSamePixels(const DrawnView& other) const {
        const int bytes =
            cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface);
        return std::memcmp(cairo_image_surface_get_data(surface),
                           cairo_image_surface_get_data(other.surface), std::size_t(bytes)) == 0;
    }

    std::shared_ptr<platform::TextStorage> storage;
    std::shared_ptr<quillmere::QuillmereLayoutManager> layoutManager;
    std::shared_ptr<platform::TextContainer> container;
    Rect screen;
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
};

void drawScreens(benchmark::State& state, ViewKind kind) {
    constexpr std::array<std::size_t, 3> sizes{corpus100KB, corpus1MB, corpus10MB};
    constexpr std::array<const char*, 3> names{"100KB", "1MB", "10MB"};
    std::array<std::unique_ptr<DrawnView>, 3> views;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        views[i] = std::make_unique<DrawnView>(kind, sizes[i]);
    std::array<double, 3> background{};
    std::array<double, 3> drawn{};
    // The screen's Pango layouts are dropped and built again by one untimed draw in each text,
    // as when the view scrolls to a place it laid out long before. Otherwise the smallest text
    // would draw layouts kept from its layout run, made while its heap was small and lying
    // close together, and the largest would draw layouts made among the holes that a layout
    // run of megabytes leaves in the heap: the comparison would be of where the memory lies
    // (a quarter to a third more time for the largest), not of the work.
    for (auto& view : views) {
        view->layoutManager->setLayoutCacheBudget(0);
        view->layoutManager->setLayoutCacheBudget(layoutCacheBudget);
    }
    for (auto& view : views) {
        double ignored = 0;
        view->draw(ignored, ignored);
    }
    for (std::size_t i = 1; i < views.size(); ++i)
        if (!views[i]->hasSamePixels(*views[0]))
            state.SkipWithError("the texts drew different screens");
    std::size_t turn = 0;
    for (auto _ : state) {
        // Each round starts with another size, so that none always follows the same one.
        for (std::size_t k = 0; k < views.size(); ++k) {
            const std::size_t i = (turn + k) % views.size();
            views[i]->draw(background[i], drawn[i]);
        }
        ++turn;
        state.SetIterationTime(0); // the counters are the result
    }
    const double n = double(state.iterations());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        state.counters[std::string("draw_ms_") + names[i]] = drawn[i] / n * 1e3;
        state.counters[std::string("background_ms_") + names[i]] = background[i] / n * 1e3;
    }
    state.counters["ratio_1MB"] = drawn[1] / drawn[0];
    state.counters["ratio_10MB"] = drawn[2] / drawn[0];
}
void BM_DrawReadingScreen(benchmark::State& state) { drawScreens(state, ViewKind::reading); }
void BM_DrawEditorScreen(benchmark::State& state) { drawScreens(state, ViewKind::editor); }
BENCHMARK(BM_DrawReadingScreen)->UseManualTime()->Iterations(150);
BENCHMARK(BM_DrawEditorScreen)->UseManualTime()->Iterations(150);

} // namespace
