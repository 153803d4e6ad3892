// Parsing and counting, each beside the plainest work on the same text:
//   parse:      ParsedMarkdown (front matter, UTF-8, source map, cmark-gfm, conversion to the
//               typed tree) vs cmark-gfm's own parse of the same bytes with the stock
//               extensions, tree freed in both
//   statistics: TextStatistics vs one bare ICU word-break pass over the same text
// parseRatio and statisticsRatio run each pair alternately and report the ratio of their thread
// CPU times, the figure to read on a busy machine.
#include "core/document/ParsedMarkdown.hpp"
#include "core/document/TextStatistics.hpp"
#include "platform/foundation/Unicode.hpp"
#include "support/CmarkBaseline.hpp"
#include "support/CorpusGenerator.hpp"

#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>

#include <ctime>
#include <string>

namespace {

using quillmere::bench::CmarkOutput;
using quillmere::bench::runCmarkBaseline;

const std::u16string& corpus(std::size_t units) {
    return quillmere::bench::cachedMarkdownCorpusUTF16(units);
}

void parsedMarkdown(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        quillmere::ParsedMarkdown parsed(text);
        benchmark::DoNotOptimize(parsed.document().childCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void cmarkParse(benchmark::State& state) {
    const std::string bytes =
        platform::utf8FromUTF16(corpus(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        runCmarkBaseline(bytes, CmarkOutput::tree);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void textStatistics(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        quillmere::TextStatistics statistics(text);
        benchmark::DoNotOptimize(statistics.words());
    }
}

void bareWordBreakPass(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* iterator =
            ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar*>(text.data()),
                      static_cast<int32_t>(text.size()), &status);
        std::int64_t boundaries = 0;
        while (ubrk_next(iterator) != UBRK_DONE)
            ++boundaries;
        ubrk_close(iterator);
        benchmark::DoNotOptimize(boundaries);
    }
}

// CPU time of this thread, in seconds: steadier than wall time on a busy machine.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs `measured` and `baseline` alternately, so that both see the same machine, and reports
// the ratio of their summed thread CPU times. `prepare` runs untimed before each measured run.
template <typename Prepare, typename Measured, typename Baseline>
void alternate(benchmark::State& state, Prepare prepare, Measured measured, Baseline baseline) {
    double measuredSeconds = 0, baselineSeconds = 0;
    for (auto _ : state) {
        auto input = prepare();
        double start = threadSeconds();
        measured(std::move(input));
        measuredSeconds += threadSeconds() - start;
        start = threadSeconds();
        baseline();
        baselineSeconds += threadSeconds() - start;
    }
    state.counters["ratio"] = measuredSeconds / baselineSeconds;
    state.counters["measured_ms"] = 1e3 * measuredSeconds / static_cast<double>(state.iterations());
    state.counters["baseline_ms"] = 1e3 * baselineSeconds / static_cast<double>(state.iterations());
}

std::int64_t bareWordBreakPassOnce(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* iterator = ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar*>(text.data()),
                                         static_cast<int32_t>(text.size()), &status);
    std::int64_t boundaries = 0;
    while (ubrk_next(iterator) != UBRK_DONE)
        ++boundaries;
    ubrk_close(iterator);
    return boundaries;
}

// ParsedMarkdown beside cmark-gfm's own parse of the same bytes (tree freed), alternately.
void parseRatio(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    const std::string bytes = platform::utf8FromUTF16(text);
    // The text is handed over as an editor hands over its own copy (moved in); its destruction
    // with the parse is timed.
    alternate(
        state, [&] { return text; },
        [&](std::u16string source) {
            quillmere::ParsedMarkdown parsed(std::move(source));
            benchmark::DoNotOptimize(parsed.document().childCount());
        },
        [&] { runCmarkBaseline(bytes, CmarkOutput::tree); });
}

// TextStatistics beside a bare ICU word-break pass over the same text, alternately.
void statisticsRatio(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    alternate(
        state, [] { return 0; },
        [&](int) {
            quillmere::TextStatistics statistics(text);
            benchmark::DoNotOptimize(statistics.words());
        },
        [&] { benchmark::DoNotOptimize(bareWordBreakPassOnce(text)); });
}

using quillmere::bench::corpus100KB;
using quillmere::bench::corpus10MB;
using quillmere::bench::corpus1MB;

BENCHMARK(parsedMarkdown)
    ->Arg(corpus100KB)
    ->Arg(corpus1MB)
    ->Arg(corpus10MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cmarkParse)
    ->Arg(corpus100KB)
    ->Arg(corpus1MB)
    ->Arg(corpus10MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(textStatistics)->Arg(corpus1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(bareWordBreakPass)->Arg(corpus1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(parseRatio)->Arg(corpus1MB)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(statisticsRatio)->Arg(corpus1MB)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
