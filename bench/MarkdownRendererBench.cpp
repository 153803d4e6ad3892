// Rendering beside the plainest work on the same text:
//   render:     MarkdownRenderer.render of the text (front matter, parse, source map, the whole
//               rendering pass) vs cmark-gfm's own parse plus its HTML renderer over the same
//               bytes with the same extensions, everything freed in both; renderRatio times the
//               two in turn in one loop (thread CPU time) and reports their "ratio"
//   memory:     heap held by one rendered attributed string of the corpus (malloc statistics
//               before and after, with the rendering kept alive), reported as counters
#include "core/document/ParsedMarkdown.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "core/render/Theme.hpp"
#include "platform/foundation/Unicode.hpp"
#include "support/CmarkBaseline.hpp"
#include "support/CorpusGenerator.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <string>

namespace {

using quillmere::bench::CmarkOutput;
using quillmere::bench::corpus100KB;
using quillmere::bench::corpus1MB;
using quillmere::bench::runCmarkBaseline;

const std::u16string& corpus(std::size_t units) {
    return quillmere::bench::cachedMarkdownCorpusUTF16(units);
}

void markdownRender(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    quillmere::MarkdownRenderer renderer(quillmere::Theme::standard(), std::nullopt);
    for (auto _ : state) {
        auto rendered = renderer.render(text);
        benchmark::DoNotOptimize(rendered.attributedString->length());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The rendering pass alone, on a text parsed once beforehand.
void renderPassOnly(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    quillmere::MarkdownRenderer renderer(quillmere::Theme::standard(), std::nullopt);
    quillmere::ParsedMarkdown parsed(text);
    for (auto _ : state) {
        auto rendered = renderer.render(parsed);
        benchmark::DoNotOptimize(rendered.attributedString->length());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void cmarkParseAndHTML(benchmark::State& state) {
    const std::string bytes =
        platform::utf8FromUTF16(corpus(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        runCmarkBaseline(bytes, CmarkOutput::html);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void renderRatio(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    const std::string bytes = platform::utf8FromUTF16(text);
    quillmere::MarkdownRenderer renderer(quillmere::Theme::standard(), std::nullopt);
    quillmere::bench::runSideBySide(
        state,
        [&] {
            return quillmere::bench::timedByThreadClock([&] {
                auto rendered = renderer.render(text);
                benchmark::DoNotOptimize(rendered.attributedString->length());
            });
        },
        [&] {
            return quillmere::bench::timedByThreadClock(
                [&] { runCmarkBaseline(bytes, CmarkOutput::html); });
        },
        "render_us", "cmark_html_us");
}

// Heap in use, in bytes: blocks handed out from malloc's arenas and the large ones (such as the
// rendered text itself) that it maps on their own.
std::size_t heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void renderedMemory(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    quillmere::MarkdownRenderer renderer(quillmere::Theme::standard(), std::nullopt);
    double heldMB = 0;
    for (auto _ : state) {
        malloc_trim(0);
        std::size_t before = heapBytes();
        auto rendered = renderer.render(text);
        std::size_t after = heapBytes();
        heldMB = static_cast<double>(after - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(rendered.attributedString->length());
    }
    state.counters["heldMB"] = heldMB;
    state.counters["textUTF16Units"] = static_cast<double>(text.size());
}

} // namespace

BENCHMARK(markdownRender)->Arg(corpus100KB)->Arg(corpus1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(renderPassOnly)->Arg(corpus1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(cmarkParseAndHTML)->Arg(corpus100KB)->Arg(corpus1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(renderRatio)->Arg(corpus1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(renderedMemory)->Arg(corpus1MB)->Iterations(3)->Unit(benchmark::kMillisecond);
