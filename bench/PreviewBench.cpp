// The file-browser preview's work on the standard corpus, beside the rendering it is built on:
//   request:   one preview request through the controller (read the file, decode, render with
//              the file as base URL, display in the reading view, answer) vs rendering the same
//              text alone; "ratio" shows what reading, decoding and displaying add to rendering
//   thumbnail: a request plus a 256 × 256 PNG of the prepared view written to disk, as the
//              thumbnailer runs it (without the process start)
// Both interleave their sides in one loop, timed by the steady clock (the request waits on the
// main loop).
#include "core/render/MarkdownRenderer.hpp"
#include "core/render/Theme.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Unicode.hpp"
#include "quicklook/PreviewPicture.hpp"
#include "quicklook/PreviewViewController.hpp"
#include "support/BenchDirectory.hpp"
#include "support/CorpusGenerator.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace quillmere;
using quillmere::bench::corpus100KB;
using quillmere::bench::corpus1MB;

// A directory of its own holding the corpus files and pictures, removed at exit.
bench::BenchDirectory& directory() {
    static bench::BenchDirectory instance("quillmere-preview-bench-");
    return instance;
}

// The corpus of the given size as a UTF-8 file, written once.
const std::string& corpusFile(std::size_t bytes) {
    static std::map<std::size_t, std::string> paths;
    std::string& path = paths[bytes];
    if (path.empty()) {
        path = directory().file("corpus-" + std::to_string(bytes) + ".md");
        const std::string text = bench::generateMarkdownCorpus(bytes);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return path;
}

void prepare(PreviewViewController& controller, const platform::URL& url) {
    bool answered = false;
    controller.preparePreviewOfFile(url, [&](std::optional<platform::FileError> error) {
        if (error)
            std::fprintf(stderr, "preview failed: %s\n", error->description().c_str());
        answered = true;
    });
    platform::RunLoop::main().runUntil([&] { return answered; }, 600);
}

void previewRequest(benchmark::State& state) {
    const std::size_t bytes = std::size_t(state.range(0));
    const std::string& path = corpusFile(bytes);
    const platform::URL url = platform::URL::fileURL(path);
    const std::u16string text = platform::utf16FromUTF8(bench::generateMarkdownCorpus(bytes));
    auto controller = PreviewViewController::make();
    bench::runSideBySide(
        state, [&] { return bench::timedBySteadyClock([&] { prepare(*controller, url); }); },
        [&] {
            return bench::timedBySteadyClock([&] {
                const MarkdownRenderer renderer(Theme::standard(), url);
                benchmark::DoNotOptimize(renderer.render(text));
            });
        },
        "request_us", "render_us");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(previewRequest)
    ->Arg(corpus100KB)
    ->Arg(corpus1MB)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void thumbnail(benchmark::State& state) {
    const std::size_t bytes = std::size_t(state.range(0));
    const platform::URL url = platform::URL::fileURL(corpusFile(bytes));
    const std::string png = directory().file("thumbnail-" + std::to_string(bytes) + ".png");
    const PreviewPicture picture(256, 256, platform::Appearance::light());
    for (auto _ : state) {
        auto controller = PreviewViewController::make();
        prepare(*controller, url);
        if (picture.write(controller, png))
            state.SkipWithError("the picture could not be written");
    }
}
BENCHMARK(thumbnail)->Arg(corpus100KB)->Arg(corpus1MB)->Unit(benchmark::kMillisecond);

} // namespace
