// How long the main thread stalls while a document opens, on the road the program takes: a
// Markdown document reads its file in the background (the bytes read and decoded on a worker,
// the text installed on the main thread), makes its window (the editor on the document's
// storage, the word count, the outline) and the window is laid out and drawn; then the main loop
// runs until everything the opening started is done (the editor's first styling, the word count,
// the outline, the layout of the rest), a frame drawn after every turn. Then the window switches
// to the reading view and back, each switch followed by the loop running until idle.
//
// Every piece of main-thread work is timed on its own by the thread's CPU time: each step of the
// opening, each dispatch of the main loop (one g_main_context_iteration), each move of the clock
// (which fires the timers that fall due, the analysis task among them) and each frame.
// The clock moves only where this benchmark moves it: after each turn of the loop by the real
// time the turn took, so the editor's pauses fall where they would; workers run in real time
// beside the loop.
//   openStall/<bytes>: in edit mode, the longest single stall from the bytes to idle
//     ("longest_ms", target at most 50 at 10 MB, and which step it was), the steps of the opening
//     ("read_ms": the main thread's part of reading the file, its start and the install of the
//     text, beside "decode_ms": the codec's decoding of the bytes timed on its own; "window_ms",
//     "first_frame_ms"), the longest stall after the
//     first frame ("idle_longest_ms", at "idle_longest_at_s" seconds of the clock after opening)
//     and the main thread's time from the bytes to idle ("total_ms"); "total_ratio" is that time
//     over the same of a 100 KB document opened side by side. The switch to the reading view and
//     back: "to_read_ms" (the switch itself, one step), "read_idle_longest_ms", "to_edit_ms".
// QM_STALL_LOG=1 prints every stall over 10 ms with its step to the standard error.
#include "app/DocumentViewController.hpp"
#include "app/DocumentWindowController.hpp"
#include "app/MarkdownDocument.hpp"
#include "core/document/TextFileCodec.hpp"
#include "core/editor/EditorTextView.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/Window.hpp"
#include "support/BenchDirectory.hpp"
#include "support/BenchSetup.hpp"
#include "support/CorpusGenerator.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace quillmere;
using bench::corpus100KB;
using bench::corpus10MB;
using bench::manualClock;

constexpr double minimumStep = 0.001; // seconds the clock moves at least after a turn
constexpr double settleTime = 3.0;    // seconds of the clock the loop runs at least after a step

// The main thread's stalls, each a piece of work timed on its own.
struct StallLog {
    double longest = 0; // seconds of thread CPU time
    std::string longestStep;
    double longestAt = 0; // seconds of the clock since the log began
    double total = 0;     // seconds of all timed work
    double start = manualClock().now();
    bool verbose = std::getenv("QM_STALL_LOG") != nullptr;

    template <typename Work> double timed(const char* step, Work&& work) {
        const double seconds = bench::timedByThreadClock(std::forward<Work>(work));
        total += seconds;
        const double at = manualClock().now() - start;
        if (seconds > longest) {
            longest = seconds;
            longestStep = step;
            longestAt = at;
        }
        if (verbose && seconds > 0.010)
            std::fprintf(stderr, "  stall %8.1f ms  %-12s at %.3f s\n", seconds * 1e3, step, at);
        return seconds;
    }
};

struct OpenedDocument {
    std::shared_ptr<MarkdownDocument> document = std::make_shared<MarkdownDocument>();
    std::shared_ptr<DocumentWindowController> controller;
    std::shared_ptr<platform::Window> window;
    platform::CairoSurfacePtr surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 900)};
    platform::CairoPtr cr{cairo_create(surface.get())};
    double readSeconds = 0;
    double windowSeconds = 0;
    double firstFrameSeconds = 0;

    OpenedDocument(const std::string& path, StallLog& log) {
        // As the document controller opens a file: the worker reads and decodes, the main
        // thread turns its loop meanwhile (blocking costs it nothing) and installs the text.
        bool read = false;
        platform::Task reading;
        readSeconds = log.timed("read", [&] {
            reading = document->readFromURLInBackground(
                platform::URL::fileURL(path), "net.daringfireball.markdown",
                [&read](std::optional<platform::FileError>) { read = true; });
        });
        while (!read)
            readSeconds += log.timed("read turn", [&] { g_main_context_iteration(nullptr, TRUE); });
        windowSeconds = log.timed("window", [&] {
            document->makeWindowControllers();
            controller = std::static_pointer_cast<DocumentWindowController>(
                document->windowControllers()[0]);
        });
        window = controller->window();
        firstFrameSeconds = log.timed("first frame", [&] {
            window->makeKeyAndOrderFront();
            window->layoutIfNeeded();
            window->display(cr.get(), window->contentView()->frame());
        });
    }

    DocumentViewController& content() const { return *controller->content(); }

    bool isEditorStyled() const {
        const EditorTextView& editor = *content().editor();
        return !editor.hasPendingEdit() && !editor.isAnalysisPending() &&
               !editor.isStylingInProgress();
    }

    // Runs the loop a dispatch at a time, the clock moving after each by the real time the
    // dispatch took (at least a millisecond), so that timers fall due as they would beside
    // work of that length, until the workers are done, the editor is styled and at least
    // settleTime of the clock went by; a frame after every turn.
    void runUntilIdle(StallLog& log) {
        GMainContext* context = g_main_context_default();
        const double until = manualClock().now() + settleTime;
        for (;;) {
            bool dispatched = false;
            const auto start = std::chrono::steady_clock::now();
            log.timed("dispatch", [&] { dispatched = g_main_context_iteration(context, FALSE); });
            log.timed("frame", [&] { window->displayIfNeeded(cr.get()); });
            if (!dispatched && platform::detachedWorkInProgress() > 0) {
                // Blocking for a worker's result is no stall: the thread waits, it does not work.
                log.timed("dispatch", [&] { g_main_context_iteration(context, TRUE); });
            } else if (!dispatched && manualClock().now() >= until && isEditorStyled()) {
                return;
            }
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            log.timed("clock", [&] { manualClock().advance(std::max(elapsed, minimumStep)); });
        }
    }
};

void openStall(benchmark::State& state) {
    static const bool configured = (platform::configureAllocatorForWorkers(), true);
    (void)configured; // as the program does first thing
    manualClock();
    bench::useOwnSettings();
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::string& large = bench::cachedMarkdownCorpus(bytes);
    bench::BenchDirectory directory("quillmere-stall-");
    const std::string largePath = directory.write("large.md", large);
    const std::string smallPath =
        directory.write("small.md", bench::cachedMarkdownCorpus(corpus100KB));
    for (auto _ : state) {
        StallLog smallLog;
        {
            OpenedDocument document(smallPath, smallLog);
            document.runUntilIdle(smallLog);
        }
        StallLog log;
        OpenedDocument document(largePath, log);
        const double firstFrameEnd = log.total;
        StallLog idle;
        document.runUntilIdle(idle);
        log.total += idle.total;
        if (idle.longest > log.longest) {
            log.longest = idle.longest;
            log.longestStep = idle.longestStep;
        }
        state.counters["decode_ms"] = 1e3 * bench::timedByThreadClock([&] {
                                          benchmark::DoNotOptimize(TextFileCodec::decode(large));
                                      });
        state.counters["read_ms"] = 1e3 * document.readSeconds;
        state.counters["window_ms"] = 1e3 * document.windowSeconds;
        state.counters["first_frame_ms"] = 1e3 * document.firstFrameSeconds;
        state.counters["to_first_frame_ms"] = 1e3 * firstFrameEnd;
        state.counters["idle_longest_ms"] = 1e3 * idle.longest;
        state.counters["idle_longest_at_s"] = idle.longestAt;
        state.counters["longest_ms"] = 1e3 * log.longest;
        state.counters["total_ms"] = 1e3 * log.total;
        state.counters["small_longest_ms"] = 1e3 * smallLog.longest;
        state.counters["small_total_ms"] = 1e3 * smallLog.total;
        state.counters["total_ratio"] = log.total / smallLog.total;
        state.SetLabel("longest: " + log.longestStep);

        StallLog reading;
        state.counters["to_read_ms"] = 1e3 * reading.timed("to read", [&] {
            document.content().switchMode(DocumentViewController::Mode::read);
            document.window->displayIfNeeded(document.cr.get());
        });
        StallLog readIdle;
        document.runUntilIdle(readIdle);
        state.counters["read_idle_longest_ms"] = 1e3 * readIdle.longest;
        StallLog editing;
        state.counters["to_edit_ms"] = 1e3 * editing.timed("to edit", [&] {
            document.content().switchMode(DocumentViewController::Mode::edit);
            document.window->displayIfNeeded(document.cr.get());
        });
        document.runUntilIdle(editing);
        state.counters["edit_idle_longest_ms"] = 1e3 * editing.longest;
    }
}

} // namespace

BENCHMARK(openStall)->Arg(corpus10MB)->Iterations(1)->Unit(benchmark::kMillisecond);
