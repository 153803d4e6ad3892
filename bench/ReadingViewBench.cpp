// The reading view beside the plainest work on the same bytes, and against itself:
//   firstScreen:  bytes of a Markdown file to the first screen drawn in a 1000 x 900 reading
//                 view (decode, parse, render, display, the layout the first screen needs, draw)
//                 vs cmark-gfm's parse plus HTML of the same bytes; "ratio", side by side
//   tableScroll:  one sideways step of a wide table (the gesture event, the moved layout and the
//                 redraw of the table's band) in a 1 MB document vs a 10 KB one with the same
//                 table, side by side; "layouts" counts paragraphs typeset meanwhile (must be 0)
//   peakMemory:   the process's peak resident memory after opening a 10 MB document in a
//                 reading view and drawing its first screen; run it alone
//                 (--benchmark_filter=peakMemory) so that no other case sets the peak
//   firstScreenSteps: where the time of firstScreen goes, step by step
#include "core/document/ParsedMarkdown.hpp"
#include "core/document/TextFileCodec.hpp"
#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/Window.hpp"
#include "support/CmarkBaseline.hpp"
#include "support/CorpusGenerator.hpp"
#include "support/ReadingScreen.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace quillmere;
using bench::corpus10MB;
using bench::corpus1MB;

using Screen = bench::ReadingScreen;
using bench::peakResidentMB;

// From the file's bytes to the first screen drawn. The rendering is handed back, so that the
// caller chooses whether its freeing (after the screen is drawn) is timed.
RenderedMarkdown openAndDraw(Screen& screen, const std::string& bytes) {
    // The decoded text moves into the parse, so a long text is not copied once more, and the
    // parse is gone before the display copies the rendered text.
    RenderedMarkdown rendered = MarkdownRenderer(Theme::standard(), std::nullopt)
                                    .render(ParsedMarkdown(TextFileCodec::decode(bytes).text));
    screen.preview->display(rendered);
    screen.window->layoutIfNeeded();
    screen.draw();
    return rendered;
}

void firstScreen(benchmark::State& state) {
    const std::string& bytes =
        bench::cachedMarkdownCorpus(static_cast<std::size_t>(state.range(0)));
    bench::runSideBySide(
        state,
        [&] {
            Screen screen;             // a fresh view each time; making it is not timed
            RenderedMarkdown rendered; // freed after the timed part, as the screen is drawn
            return bench::timedByThreadClock([&] { rendered = openAndDraw(screen, bytes); });
        },
        [&] {
            return bench::timedByThreadClock(
                [&] { bench::runCmarkBaseline(bytes, bench::CmarkOutput::html); });
        },
        "reading_view_us", "cmark_html_us");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// A table too wide for a 600-point window, after a heading to scroll to.
const char* const wideTable =
    "\n\n## The wide table\n\n"
    "| Setting | Environment variable | Default value | Allowed values | Example |\n"
    "|---------|----------------------|---------------|----------------|---------|\n"
    "| `reading.column_width_in_points` | `QUILLMERE_READING_COLUMN_WIDTH` | `720` | "
    "`any_positive_number_of_points` | `reading.column_width_in_points = 640` |\n"
    "| `reading.table_scroller_style` | `QUILLMERE_TABLE_SCROLLER_STYLE` | `follow_the_desktop` | "
    "`legacy_or_overlay_or_follow_the_desktop` | `reading.table_scroller_style = overlay` |\n\n";

// A document of about `bytes` bytes with the wide table in its middle, shown in a 600-point
// reading view scrolled to the table.
struct TableDocument {
    Screen screen{600};
    RenderedTable table;
    platform::Point overTable;

    explicit TableDocument(std::size_t bytes) {
        std::string text = bench::generateMarkdownCorpus(bytes / 2, bench::corpusSeed + 1) +
                           wideTable + bench::generateMarkdownCorpus(bytes / 2);
        const RenderedMarkdown rendered =
            MarkdownRenderer(Theme::standard(), std::nullopt).render(platform::utf16FromUTF8(text));
        screen.preview->display(rendered);
        for (const Heading& heading : rendered.headings)
            if (heading.title == u"The wide table")
                screen.preview->scrollTo(heading);
        PreviewTextView& view = screen.content();
        const platform::Rect visible = view.visibleRect();
        view.layoutManager()->ensureLayout(visible);
        screen.window->layoutIfNeeded();
        for (const RenderedTable& candidate : rendered.tables)
            if (candidate.table->maxScrollOffset > 0)
                if (auto band = view.tableBand(candidate.range);
                    band && visible.intersects(*band)) {
                    table = candidate;
                    overTable = view.convertPointToWindow(platform::Point(100, band->minY() + 20));
                    break;
                }
        screen.draw();
        screen.window->takeDamage();
    }
};

void tableScroll(benchmark::State& state) {
    TableDocument large(corpus1MB);
    TableDocument small(10 * 1024);
    if (!large.table.table || !small.table.table) {
        state.SkipWithError("no wide table in view");
        return;
    }
    // One step of a table gesture: 10 points one way, then back, so the table stays in range.
    auto step = [](TableDocument& document, double& direction) {
        return bench::timedBySteadyClock([&] {
            const auto event = platform::Event::scrollWheel(document.overTable, 10 * direction, 0,
                                                            true, platform::EventPhase::changed);
            document.screen.content().scrollWheel(event);
            document.screen.window->displayIfNeeded(document.screen.cr.get());
        });
    };
    bench::runSidewaysGesture(state, large, small, step, "step_1MB_us", "step_10KB_us");
}

// Where the time of firstScreen goes, one step after the other (milliseconds).
void firstScreenSteps(benchmark::State& state) {
    const std::string& bytes =
        bench::cachedMarkdownCorpus(static_cast<std::size_t>(state.range(0)));
    double decode = 0, render = 0, display = 0, layout = 0, draw = 0;
    for (auto _ : state) {
        Screen screen;
        std::u16string text;
        RenderedMarkdown rendered;
        decode += bench::timedBySteadyClock([&] { text = TextFileCodec::decode(bytes).text; });
        render += bench::timedBySteadyClock([&] {
            rendered = MarkdownRenderer(Theme::standard(), std::nullopt)
                           .render(ParsedMarkdown(std::move(text)));
        });
        display += bench::timedBySteadyClock([&] { screen.preview->display(rendered); });
        layout += bench::timedBySteadyClock([&] { screen.window->layoutIfNeeded(); });
        draw += bench::timedBySteadyClock([&] { screen.draw(); });
    }
    const double n = 1e-3 * static_cast<double>(state.iterations());
    state.counters["decode_ms"] = decode / n;
    state.counters["render_ms"] = render / n;
    state.counters["display_ms"] = display / n;
    state.counters["layout_ms"] = layout / n;
    state.counters["draw_ms"] = draw / n;
}

void peakMemory(benchmark::State& state) {
    const std::string& bytes = bench::cachedMarkdownCorpus(corpus10MB);
    const double before = peakResidentMB();
    for (auto _ : state) {
        Screen screen;
        openAndDraw(screen, bytes); // the caller lets go of the rendering, as callers do
        benchmark::DoNotOptimize(screen.content().frame().height());
    }
    state.counters["peakMB"] = peakResidentMB();
    state.counters["peakBeforeMB"] = before;
}

} // namespace

BENCHMARK(peakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(firstScreen)
    ->Arg(corpus1MB)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstScreen)
    ->Arg(corpus10MB)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstScreenSteps)->Arg(corpus1MB)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(tableScroll)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);
