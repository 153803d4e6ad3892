// Decoding a file and mapping its lines, each beside the plainest work on the same bytes:
//   decode:    TextFileCodec::decode vs ICU's strict UTF-8 to UTF-16 conversion alone;
//              decodeRatio times the two in turn in one loop and reports their "ratio"
//   sourcemap: building a SourceMap vs one pass counting line feeds and lead bytes
// sourceMapRatio runs the sourcemap pair alternately and reports the ratio of their thread CPU
// times, the figure to read on a busy machine.
#include "core/document/SourceMap.hpp"
#include "core/document/TextFileCodec.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace {

constexpr std::size_t corpusBytes = 10 * 1024 * 1024;

// About 10 MB of Markdown, mostly ASCII with accented words, CJK, emoji and mixed line ends.
const std::string& corpus() {
    static const std::string text = [] {
        const char* const paragraphs[] = {
            "# Chapter heading\n\n",
            "Some *emphasis*, a [link](https://example.com/page) and `inline code` in a "
            "sentence that runs on for a while, as prose does.\n",
            "Der Bär trinkt Kaffee im Café; les élèves étudient à l’école. Naïve façade.\n\n",
            "- item one\n- item two with **bold** text\n- 日本語のテキストも少し\n\n",
            "```cpp\nint main() { return 0; }\n```\r\n\r\n",
            "> A quote with an emoji 🙂 and a dash — like this.\r\n\r\n",
            "| a | b |\n|---|---|\n| 1 | 2 |\r",
            "Plain ASCII line that is of ordinary length for a Markdown document, no more.\n",
        };
        std::string out;
        out.reserve(corpusBytes + 256);
        for (std::size_t i = 0; out.size() < corpusBytes; ++i)
            out += paragraphs[(i * 5 + i / 8) % std::size(paragraphs)];
        return out;
    }();
    return text;
}

void decodeWithCodec(benchmark::State& state) {
    const std::string& bytes = corpus();
    for (auto _ : state) {
        quillmere::TextFileCodec::Decoded decoded = quillmere::TextFileCodec::decode(bytes);
        benchmark::DoNotOptimize(decoded.text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void decodeWithICUAlone(benchmark::State& state) {
    const std::string& bytes = corpus();
    for (auto _ : state) {
        std::u16string text(bytes.size(), u'\0');
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, bytes.data(),
                             static_cast<int32_t>(bytes.size()), U_SENTINEL, nullptr, &status);
        if (U_FAILURE(status))
            state.SkipWithError("corpus is not valid UTF-8");
        text.resize(static_cast<std::size_t>(length));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// ICU's conversion of the bytes alone; false when they are not valid UTF-8.
bool decodeWithICU(const std::string& bytes) {
    std::u16string text(bytes.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), U_SENTINEL, nullptr, &status);
    text.resize(static_cast<std::size_t>(length));
    benchmark::DoNotOptimize(text.data());
    return U_SUCCESS(status);
}

void decodeRatio(benchmark::State& state) {
    const std::string& bytes = corpus();
    bool valid = true;
    quillmere::bench::runSideBySide(
        state,
        [&] {
            return quillmere::bench::timedByThreadClock([&] {
                quillmere::TextFileCodec::Decoded decoded = quillmere::TextFileCodec::decode(bytes);
                benchmark::DoNotOptimize(decoded.text.data());
            });
        },
        [&] {
            return quillmere::bench::timedByThreadClock([&] { valid &= decodeWithICU(bytes); });
        },
        "codec_us", "icu_us");
    if (!valid)
        state.SkipWithError("corpus is not valid UTF-8");
}

void buildSourceMap(benchmark::State& state) {
    const std::string& bytes = corpus();
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = bytes;
        state.ResumeTiming();
        quillmere::SourceMap map(std::move(copy), 0);
        benchmark::DoNotOptimize(map.lineStartsUTF16.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void countLinesAndLeadBytesOnce(const std::string& bytes) {
    std::size_t lineFeeds = 0;
    std::size_t leadBytes = 0;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        lineFeeds += byte == '\n';
        leadBytes += byte >= 0xC0;
    }
    benchmark::DoNotOptimize(lineFeeds);
    benchmark::DoNotOptimize(leadBytes);
}

void countLinesAndLeadBytes(benchmark::State& state) {
    const std::string& bytes = corpus();
    for (auto _ : state)
        countLinesAndLeadBytesOnce(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// CPU time of this thread, in seconds: steadier than wall time on a busy machine.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Building a SourceMap beside the plain pass, alternately in one loop so that both see the same
// machine. The copy handed to the map is made, and the map freed, outside the timed part.
void sourceMapRatio(benchmark::State& state) {
    const std::string& bytes = corpus();
    double buildSeconds = 0, passSeconds = 0;
    for (auto _ : state) {
        std::string copy = bytes;
        std::optional<quillmere::SourceMap> map;
        double start = threadSeconds();
        map.emplace(std::move(copy), 0);
        buildSeconds += threadSeconds() - start;
        benchmark::DoNotOptimize(map->lineStartsUTF16.data());
        map.reset();
        start = threadSeconds();
        countLinesAndLeadBytesOnce(bytes);
        passSeconds += threadSeconds() - start;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = buildSeconds / passSeconds;
    state.counters["build_ms"] = 1e3 * buildSeconds / iterations;
    state.counters["pass_ms"] = 1e3 * passSeconds / iterations;
}

} // namespace

BENCHMARK(decodeWithCodec)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeWithICUAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(buildSourceMap)->Unit(benchmark::kMillisecond);
BENCHMARK(countLinesAndLeadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(sourceMapRatio)->Unit(benchmark::kMillisecond)->MinTime(3);
