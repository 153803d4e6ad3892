// Typing in a document window on the road the program takes: a Markdown document read from bytes
// makes its window (its controller, the editor on the document's storage, the word count and
// the outline); each letter goes to the window as the GTK host sends a committed key, the main
// loop then runs what fell due in the tenth of a second until the next key (the editor's
// analysis, the word count, the outline, autosave) and one frame is drawn. Keys come ten a second
// in real time too, so that the workers overlap with the typing as they do in the program, and
// the pointer rests over the text.
//   typing/<bytes>: the main thread's CPU time per letter (key, due work, frame) in a document of
//     <bytes> vs the same in one of 100 KB, side by side; "ratio" (target: at most 1.5 at 10 MB).
//     "frame_us" is the frame's share of the letter in the large document.
//   typingMemory/<bytes>: the process's memory over 200 letters in one document: resident size
//     at rest before the first ("rss_start_mb"), its peak while typing ("rss_peak_mb"), after the
//     last letter once every worker is done and the due work ran ("rss_end_mb", "growth_mb"),
//     how long the workers went on after the last letter ("workers_after_s", real time), the
//     most pieces of detached work in progress at once ("most_in_flight"), the analyses
//     started and the process's CPU time per letter, workers included, from the first letter
//     until the workers are done ("process_cpu_ms").
//   modeMemory/<bytes>: the resident size at rest (every worker done, due work run) of one
//     document of <bytes> as the program holds it: opened in edit mode ("edit_mb"), after a
//     switch to read mode and its first frame (its peak on the way, "read_peak_mb", and at rest,
//     "read_mb"), and after the switch back to edit mode ("back_mb"); "base_mb" is the process
//     before the document was opened, so that each figure less it is the document's share.
//   readOpenMemory/<bytes>: a document of <bytes> opened in read mode: the peak from opening
//     through its first frame until at rest ("ready_peak_mb") and the resident size at rest
//     ("read_mb"), with "base_mb" as above.
//   Run one size at a time (--benchmark_filter=modeMemory/10485760) for figures of a process
//   that opened nothing before.
#include "app/DocumentViewController.hpp"
#include "app/DocumentWindowController.hpp"
#include "app/MarkdownDocument.hpp"
#include "core/editor/EditorTextView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/Window.hpp"
#include "support/BenchSetup.hpp"
#include "support/CorpusGenerator.hpp"
#include "support/DocumentWindowScreen.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quillmere;
using bench::corpus100KB;
using bench::corpus10MB;
using bench::corpus1MB;

constexpr double keyInterval = 0.1; // seconds between letters, as typed at ten a second

using bench::manualClock;
using bench::useOwnSettings;

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

// CPU time of every thread of the process so far.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Starts the peak resident size afresh from the current one.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct DocumentScreen : bench::DocumentWindowScreen {
    explicit DocumentScreen(const std::string& bytes, const char* mode = "edit") {
        static const bool configured = (platform::configureAllocatorForWorkers(), true);
        (void)configured; // as the program does first thing
        manualClock();
        useOwnSettings();
        platform::UserDefaults::standard().setString(DocumentViewController::modeDefaultsKey, mode);
        open(bytes);
        window->layoutIfNeeded();
        window->display(cr.get(), window->contentView()->frame());
        editor().setSelectedRange(platform::Range{20, 0});
        // The pointer rests over the text, as a typist's does: the cursor under it is looked up
        // again after each change.
        window->sendEvent(platform::Event::mouse(platform::EventType::mouseMoved,
                                                 platform::Point{400, 400}, 0,
                                                 platform::ModifierFlags::none, 0));
        settle();
    }
    EditorTextView& editor() const { return *controller->content()->editor(); }

    // Lets the time of a long pause pass: everything due runs and the workers finish.
    void settle() {
        for (int i = 0; i < 30; ++i) {
            manualClock().advance(0.2);
            platform::RunLoop::main().runUntil(
                [] { return platform::detachedWorkInProgress() == 0; }, 600);
            platform::RunLoop::main().runPending();
        }
        window->displayIfNeeded(cr.get());
    }

    // One letter as the host sends it, the due work of the pause before the next, one frame.
    // Answers the frame's part of the time when asked.
    void type(char16_t letter, double* frameSeconds = nullptr) {
        const std::u16string text(1, letter);
        const platform::Event key =
            platform::Event::key(platform::EventType::keyDown, text, platform::Key::character)
                .withCharactersIgnoringModifiers(text);
        window->sendEvent(key);
        manualClock().advance(keyInterval);
        platform::RunLoop::main().runPending();
        const double frame = bench::timedByThreadClock(
            [&] { benchmark::DoNotOptimize(window->displayIfNeeded(cr.get())); });
        if (frameSeconds)
            *frameSeconds = frame;
    }
};

// Waits the rest of a key interval in real time, from `since`.
void waitForNextKey(std::chrono::steady_clock::time_point since) {
    std::this_thread::sleep_until(since + std::chrono::duration<double>(keyInterval));
}

char16_t letterAt(std::int64_t i) { return char16_t(u'a' + i % 26); }

void typing(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    DocumentScreen large(bench::cachedMarkdownCorpus(bytes));
    DocumentScreen small(bench::cachedMarkdownCorpus(corpus100KB));
    std::int64_t typed = 0;
    std::vector<double> frames;
    bench::runSideBySide(
        state,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            double frame = 0;
            const double seconds =
                bench::timedByThreadClock([&] { large.type(letterAt(typed), &frame); });
            frames.push_back(frame);
            waitForNextKey(start);
            return seconds;
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            const double seconds = bench::timedByThreadClock([&] { small.type(letterAt(typed)); });
            ++typed;
            waitForNextKey(start);
            return seconds;
        },
        "large_us", "small_us");
    state.counters["frame_us"] = 1e6 * bench::median(frames);
}

void typingMemory(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        DocumentScreen screen(bench::cachedMarkdownCorpus(bytes));
        const std::uint64_t started = screen.editor().analysesStarted();
        const double before = statusMegabytes("VmRSS");
        const double cpuBefore = processCpuSeconds();
        resetPeakMemory();
        std::size_t mostInFlight = 0;
        for (std::int64_t i = 0; i < 200; ++i) {
            const auto start = std::chrono::steady_clock::now();
            screen.type(letterAt(i));
            mostInFlight = std::max(mostInFlight, platform::detachedWorkInProgress());
            waitForNextKey(start);
        }
        const auto last = std::chrono::steady_clock::now();
        platform::RunLoop::main().runUntil(
            [&] {
                mostInFlight = std::max(mostInFlight, platform::detachedWorkInProgress());
                return platform::detachedWorkInProgress() == 0;
            },
            600);
        const double after =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - last).count();
        const double cpu = processCpuSeconds() - cpuBefore;
        screen.settle();
        const double peak = statusMegabytes("VmHWM");
        const double end = statusMegabytes("VmRSS");
        state.counters["rss_start_mb"] = before;
        state.counters["rss_peak_mb"] = peak;
        state.counters["rss_end_mb"] = end;
        state.counters["growth_mb"] = end - before;
        state.counters["workers_after_s"] = after;
        state.counters["most_in_flight"] = double(mostInFlight);
        state.counters["analyses"] = double(screen.editor().analysesStarted() - started);
        state.counters["process_cpu_ms"] = 1e3 * cpu / 200;
    }
}

// The resident size as it stands: what the process gave back to the system is what the program
// itself gave back (its workers trim after large releases), nothing trimmed here.
double restingMegabytes() { return statusMegabytes("VmRSS"); }

void modeMemory(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::string& text = bench::cachedMarkdownCorpus(bytes);
    for (auto _ : state) {
        const double base = restingMegabytes();
        DocumentScreen screen(text);
        const double edit = restingMegabytes();
        resetPeakMemory();
        screen.controller->toggleReadMode();
        screen.window->displayIfNeeded(screen.cr.get());
        screen.settle();
        const double readPeak = statusMegabytes("VmHWM");
        const double read = restingMegabytes();
        screen.controller->toggleReadMode();
        screen.window->displayIfNeeded(screen.cr.get());
        screen.settle();
        const double back = restingMegabytes();
        state.counters["base_mb"] = base;
        state.counters["edit_mb"] = edit;
        state.counters["read_peak_mb"] = readPeak;
        state.counters["read_mb"] = read;
        state.counters["back_mb"] = back;
    }
}

void readOpenMemory(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::string& text = bench::cachedMarkdownCorpus(bytes);
    for (auto _ : state) {
        const double base = restingMegabytes();
        resetPeakMemory();
        DocumentScreen screen(text, "read");
        const double peak = statusMegabytes("VmHWM");
        const double read = restingMegabytes();
        state.counters["base_mb"] = base;
        state.counters["ready_peak_mb"] = peak;
        state.counters["read_mb"] = read;
    }
}

} // namespace

BENCHMARK(typing)
    ->Arg(corpus1MB)
    ->Arg(corpus10MB)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(typingMemory)
    ->Arg(corpus100KB)
    ->Arg(corpus1MB)
    ->Arg(corpus10MB)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(modeMemory)
    ->Arg(corpus100KB)
    ->Arg(corpus1MB)
    ->Arg(corpus10MB)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(readOpenMemory)
    ->Arg(corpus100KB)
    ->Arg(corpus1MB)
    ->Arg(corpus10MB)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
