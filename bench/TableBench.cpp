// Large tables in the reading view beside ordinary paragraphs of the same size, side by side:
//   wideTable:     a header of 10000 columns over 100 rows (about 40 KB): the bytes rendered,
//                  shown, laid out to the end and the first screen drawn, vs the same for
//                  ordinary paragraphs of the same byte size; "ratio"
//   longTable:     the same for a table of 5000 rows
//   sidewaysStep/1: one sideways step of a gesture over a wide table of 5000 rows vs one of 10
//                  rows, with the redraw it asks for (the 5000-row table fills the window, so
//                  its redraw draws more rows than the 10 the other has); "layouts" counts
//                  paragraphs typeset meanwhile (must be 0)
//   sidewaysStep/0: the same step without the redraw: the event and the moved rows
//   hugeTable:     the same as wideTable for a table of about 5 MB, with the heap the display
//                  keeps ("table_heap_MB" vs "paragraphs_heap_MB")
//   hugeTablePeak / hugeParagraphsPeak: the process's peak resident memory after showing the
//                  5 MB table (or paragraphs); run each alone
//                  (--benchmark_filter=hugeTablePeak) so that no other case sets the peak
#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/Window.hpp"
#include "support/ReadingScreen.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

namespace {

using namespace quillmere;

using Screen = bench::ReadingScreen;
using bench::peakResidentMB;

// The Markdown rendered, shown, laid out to its end and the first screen drawn.
void showAll(Screen& screen, const std::u16string& markdown) {
    const RenderedMarkdown rendered =
        MarkdownRenderer(Theme::standard(), std::nullopt).render(markdown);
    screen.preview->display(rendered);
    screen.window->layoutIfNeeded();
    PreviewTextView& view = screen.content();
    view.layoutManager()->ensureLayout();
    screen.draw();
}

// A header of `columns` short cells over `rows` rows of two cells.
std::string wideTableMarkdown(int columns, int rows) {
    std::string header = "|";
    std::string rule = "|";
    for (int i = 0; i < columns; ++i) {
        header += "h|";
        rule += "-|";
    }
    std::string text = header + "\n" + rule + "\n";
    for (int r = 0; r < rows; ++r)
        text += "|a|b|\n";
    return text;
}

// A table of four columns and `rows` rows of text.
std::string longTableMarkdown(int rows) {
    std::string text = "| Name | Value | Notes | More |\n|---|---|---|---|\n";
    for (int i = 0; i < rows; ++i)
        text += "| item " + std::to_string(i) + " | " + std::to_string(i * 7) +
                " | some notes about row " + std::to_string(i) + " here | extra " +
                std::to_string(i % 13) + " |\n";
    return text;
}

// A table of `rows` rows wide enough to scroll sideways in a 600-point view.
std::string scrollingTableMarkdown(int rows) {
    std::string text = "| Setting | Environment variable | Default value | Allowed values |\n"
                       "|---|---|---|---|\n";
    for (int i = 0; i < rows; ++i)
        text += "| `reading.setting_number_" + std::to_string(i) +
                "` | `QUILLMERE_SETTING_NUMBER_" + std::to_string(i) +
                "` | `default_value_of_the_setting` | `any_of_the_allowed_values_listed` |\n";
    return text;
}

// Ordinary paragraphs of plain words, about `bytes` bytes.
std::string paragraphsMarkdown(std::size_t bytes) {
    static const char* const words[] = {"reading", "column", "the",   "of",    "table",
                                        "quiet",   "text",   "lines", "paper", "and",
                                        "a",       "window", "moves", "over",  "letters"};
    std::string text;
    std::size_t n = 0;
    while (text.size() < bytes) {
        for (int w = 0; w < 60 && text.size() < bytes; ++w, ++n)
            text += std::string(w ? " " : "") + words[(n * 7 + n / 5) % 15];
        text += ".\n\n";
    }
    return text;
}

// Showing `table` vs paragraphs of its size, side by side.
void tableVsParagraphs(benchmark::State& state, const std::string& table) {
    const std::u16string tableText = platform::utf16FromUTF8(table);
    const std::u16string paragraphText = platform::utf16FromUTF8(paragraphsMarkdown(table.size()));
    double tableHeap = 0;
    double paragraphHeap = 0;
    auto heapMB = [] { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); };
    auto timed = [&](const std::u16string& text, double& heap) {
        Screen screen;
        const double before = heapMB();
        const double seconds = bench::timedByThreadClock([&] { showAll(screen, text); });
        heap = heapMB() - before;
        return seconds;
    };
    bench::runSideBySide(
        state, [&] { return timed(tableText, tableHeap); },
        [&] { return timed(paragraphText, paragraphHeap); }, "table_us", "paragraphs_us");
    state.counters["table_heap_MB"] = tableHeap;
    state.counters["paragraphs_heap_MB"] = paragraphHeap;
    state.counters["bytes"] = static_cast<double>(table.size());
}

void wideTable(benchmark::State& state) { tableVsParagraphs(state, wideTableMarkdown(10000, 100)); }

void longTable(benchmark::State& state) { tableVsParagraphs(state, longTableMarkdown(5000)); }

void hugeTable(benchmark::State& state) { tableVsParagraphs(state, longTableMarkdown(85000)); }

void peakOf(benchmark::State& state, const std::string& markdown) {
    const std::u16string text = platform::utf16FromUTF8(markdown);
    const double before = peakResidentMB();
    for (auto _ : state) {
        Screen screen;
        showAll(screen, text);
        benchmark::DoNotOptimize(screen.content().frame().height());
    }
    state.counters["peakMB"] = peakResidentMB();
    state.counters["peakBeforeMB"] = before;
    state.counters["bytes"] = static_cast<double>(markdown.size());
}

void hugeTablePeak(benchmark::State& state) { peakOf(state, longTableMarkdown(85000)); }

void hugeParagraphsPeak(benchmark::State& state) {
    peakOf(state, paragraphsMarkdown(longTableMarkdown(85000).size()));
}

// A 600-point reading view showing a table of `rows` rows that scrolls sideways, with the
// pointer over its first rows.
struct ScrollingTable {
    Screen screen{600};
    RenderedTable table;
    platform::Point overTable;

    explicit ScrollingTable(int rows) {
        const RenderedMarkdown rendered =
            MarkdownRenderer(Theme::standard(), std::nullopt)
                .render(platform::utf16FromUTF8("Before the table.\n\n" +
                                                scrollingTableMarkdown(rows) + "\nAfter it.\n"));
        screen.preview->display(rendered);
        PreviewTextView& view = screen.content();
        view.layoutManager()->ensureLayout();
        screen.window->layoutIfNeeded();
        for (const RenderedTable& candidate : rendered.tables)
            if (candidate.table->maxScrollOffset > 0)
                if (auto band = view.tableBand(candidate.range)) {
                    table = candidate;
                    overTable = view.convertPointToWindow(platform::Point(100, band->minY() + 20));
                    break;
                }
        screen.draw();
        screen.window->takeDamage();
    }
};

void sidewaysStep(benchmark::State& state) {
    ScrollingTable large(5000);
    ScrollingTable small(10);
    if (!large.table.table || !small.table.table) {
        state.SkipWithError("no table that scrolls");
        return;
    }
    // One step of a table gesture: 10 points one way, then back, so the table stays in range.
    // With range(0) 0 the redraw is left out of the time (but still done).
    const bool timesRedraw = state.range(0) != 0;
    auto step = [timesRedraw](ScrollingTable& document, double direction) {
        const double seconds = bench::timedBySteadyClock([&] {
            const auto event = platform::Event::scrollWheel(document.overTable, 10 * direction, 0,
                                                            true, platform::EventPhase::changed);
            document.screen.content().scrollWheel(event);
            if (timesRedraw)
                document.screen.window->displayIfNeeded(document.screen.cr.get());
        });
        document.screen.window->displayIfNeeded(document.screen.cr.get());
        return seconds;
    };
    bench::runSidewaysGesture(state, large, small, step, "step_5000_rows_us", "step_10_rows_us");
}

} // namespace

BENCHMARK(wideTable)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(longTable)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(sidewaysStep)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(hugeTable)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(hugeTablePeak)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(hugeParagraphsPeak)->Iterations(1)->Unit(benchmark::kMillisecond);
