// The editor's analysis of a text: the snapshot (parse, tokenizer walk, segments and signatures)
// against the parse alone, on the same 1 MB text. The snapshot should cost at most half again as
// much as the parse it stands on: BM_SnapshotOverParse times both in turn in one loop and reports
// that "ratio"; the other cases time one side each.
#include "core/document/ParsedMarkdown.hpp"
#include "core/editor/SyntaxSnapshot.hpp"
#include "support/CorpusGenerator.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>

using quillmere::ParsedMarkdown;
using quillmere::SyntaxSnapshot;

namespace {

const std::u16string& corpus() {
    static const std::u16string text =
        quillmere::bench::generateMarkdownCorpusUTF16(quillmere::bench::corpus1MB);
    return text;
}

void BM_ParsedMarkdown(benchmark::State& state) {
    const std::u16string& text = corpus();
    for (auto _ : state) {
        ParsedMarkdown parsed(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

void BM_SyntaxSnapshotFromSource(benchmark::State& state) {
    const std::u16string& text = corpus();
    for (auto _ : state) {
        SyntaxSnapshot snapshot(text);
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

// The builder alone on a parse made beforehand: what the snapshot adds to the parse.
void BM_SyntaxSnapshotFromParse(benchmark::State& state) {
    const ParsedMarkdown parsed(corpus());
    for (auto _ : state) {
        SyntaxSnapshot snapshot(parsed);
        benchmark::DoNotOptimize(snapshot);
    }
}

void BM_SnapshotOverParse(benchmark::State& state) {
    const std::u16string& text = corpus();
    quillmere::bench::runSideBySide(
        state,
        [&] {
            return quillmere::bench::timedByThreadClock([&] {
                SyntaxSnapshot snapshot(text);
                benchmark::DoNotOptimize(snapshot);
            });
        },
        [&] {
            return quillmere::bench::timedByThreadClock([&] {
                ParsedMarkdown parsed(text);
                benchmark::DoNotOptimize(parsed);
            });
        },
        "snapshot_us", "parse_us");
}

} // namespace

BENCHMARK(BM_ParsedMarkdown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntaxSnapshotFromSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntaxSnapshotFromParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotOverParse)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
