// The editor text view end to end: a key pressed in the window's editor, the storage edit, the
// editor's styling of it, laying out again what changed and drawing the damage, as a frame of
// the GTK host would. Each benchmark times two things side by side in one loop (runSideBySide),
// so that the load of the machine falls on both alike; "ratio" is the first over the second.
//
//   BM_KeystrokeOverParse: a typed character in a text of 12000 units, which the editor styles
//     synchronously (parse, snapshot, restyle) before the frame is drawn, over parsing that text
//     alone. Target: at most 3.
//   BM_KeystrokeLargeOverSmall/<units>: the main thread's share of a keystroke in a text of 1 MB
//     or 10 MB (edit, scheduling the analysis, re-layout of the damage, draw) over the same
//     share at 12000 units. The 12000-unit editor takes the same road here (its synchronous
//     limit is lowered by one unit), so both sides do the same steps and differ only in the
//     length of the text around them. Target: at most 2.
//   BM_DelayedStylingLargeOverSmall/<units>: the main thread's share of the delayed styling
//     after a keystroke (the task waking on the clock, handing the text to a worker, applying
//     the worker's snapshot, drawing the restyled damage) in a text of 1 MB or 10 MB over the
//     same at 12000 units. The worker's parse is not counted: the times are the main thread's
//     CPU time, and the wait for the worker is left out of them (see delayedStyling).
//     Target: at most 2.
//
// Texts come from the shared corpus generator: the larger ones carry the 12000-unit text in
// their middle, and every editor types into the same paragraph of it. Each step types one
// letter and then, untimed, deletes it again, so the text stays the same from step to step.
#include "support/BenchSetup.hpp"
#include "support/CorpusGenerator.hpp"
#include "support/SideBySide.hpp"

#include "core/document/ParsedMarkdown.hpp"
#include "core/editor/EditorTextView.hpp"
#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/Window.hpp"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <string>
#include <thread>

using namespace platform;
using quillmere::EditorTextView;
using quillmere::bench::runSideBySide;
using quillmere::bench::timedByThreadClock;

namespace {

constexpr std::size_t smallUnits = 12000;

// The place to type: the first letter of a prose paragraph near the middle of `shared`.
std::int64_t typingPlace(const std::u16string& text, Range shared) {
    std::size_t found = text.find(u"\n\nThe ", std::size_t(shared.location + shared.length / 3));
    // A line under the sentence would make it a setext heading; take the next one then.
    while (found != std::u16string::npos) {
        const std::size_t lineEnd = text.find(u'\n', found + 2);
        if (lineEnd == std::u16string::npos || (text.compare(lineEnd + 1, 3, u"===") != 0 &&
                                                text.compare(lineEnd + 1, 3, u"---") != 0))
            break;
        found = text.find(u"\n\nThe ", lineEnd);
    }
    return std::int64_t(found + 4);
}

// The clock every editor of the program schedules on; installed once, never advanced by anyone
// else, so that only the benchmarks decide when an analysis wakes.
using quillmere::bench::manualClock;

// Waits, without turning the run loop, until no detached work is running or queued. It spins
// rather than sleeps: on a virtual machine the cost of waking from a sleep is charged to the
// thread afterwards, so it would fall on the timed work that follows.
void waitForWorkers() {
    while (platform::detachedWorkInProgress() > 0)
        std::this_thread::yield();
}

// A window showing the editor on a text of about `units` units, the caret in the typing place,
// laid out and drawn once.
struct EditorWindow {
    std::shared_ptr<TextStorage> storage;
    std::shared_ptr<Window> window;
    std::shared_ptr<EditorTextView> view;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::int64_t place = 0;

    // deferred: the editor's limit is lowered so that even a text of 12000 units is analysed
    // in the background.
    EditorWindow(std::size_t units, bool deferred) {
        manualClock();
        auto corpus = quillmere::bench::generateMarkdownCorpusAroundUTF16(units, smallUnits);
        // The small text is kept one unit under the limit, so that the typed letter makes it
        // exactly 12000 units: still styled synchronously.
        if (units == smallUnits)
            corpus.text.resize(smallUnits - 1);
        place = typingPlace(corpus.text, corpus.shared);
        storage = std::make_shared<TextStorage>(std::move(corpus.text));
        const auto stack = EditorTextView::make(storage, quillmere::Theme::standard());
        view = stack.textView;
        if (deferred)
            view->setSynchronousStylingLimit(smallUnits - 1);
        window = std::make_shared<Window>(Rect(0, 0, 820, 900));
        window->setContentView(stack.scrollView);
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(view);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 820, 900);
        cr = cairo_create(surface);
        // The whole text styled, laid out and drawn, as after opening it.
        settleAnalysis();
        storage->layoutManagers().front()->ensureLayout();
        view->setSelectedRange(Range{place, 0});
        view->scrollRangeToVisible(Range{place, 0});
        window->displayIfNeeded(cr);
    }
    ~EditorWindow() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // Lets a waiting analysis run to its end.
    void settleAnalysis() {
        manualClock().advance(EditorTextView::analysisDelay);
        RunLoop::main().runUntil([this] { return !view->isAnalysisPending(); }, 600);
        RunLoop::main().runPending();
    }

    // The key, the edit with what the editor does at once, and the frame.
    double keystroke() {
        const Event key = Event::key(EventType::keyDown, u"x", Key::character)
                              .withCharactersIgnoringModifiers(u"x");
        return timedByThreadClock([&] {
            window->sendEvent(key);
            benchmark::DoNotOptimize(window->displayIfNeeded(cr));
        });
    }
    // Takes the letter out again, untimed. With `settle`, the analysis this starts runs to its
    // end; without, it stays waiting (the next keystroke replaces it, as fast typing does).
    void undoKeystroke(bool settle) {
        view->setSelectedRange(Range{place + 1, 0});
        view->doCommand("deleteBackward:");
        if (settle)
            settleAnalysis();
        window->displayIfNeeded(cr);
        view->setSelectedRange(Range{place, 0});
        RunLoop::main().runPending();
    }

    // The main thread's part of the delayed styling of the keystroke just made: the task's
    // wake-up and hand-over on the clock, then, once the worker has parsed, the application of
    // its result and the frame. The wait for the worker is not timed: on a virtual machine the
    // CPU time charged to a thread for a blocking wait grows with the wait's length and with the
    // other threads' memory traffic (a poll of 1 ms was charged 16 us here, one of 600 ms beside
    // a thread allocating 75-170 us), which would count the length of the parse, not the main
    // thread's work.
    double delayedStyling() {
        const std::uint64_t returned = view->analysesReturned();
        waitForWorkers(); // the last step's freeing, off the clock
        double seconds =
            timedByThreadClock([&] { manualClock().advance(EditorTextView::analysisDelay); });
        waitForWorkers();
        seconds += timedByThreadClock([&] {
            RunLoop::main().runUntil([&] { return view->analysesReturned() > returned; }, 600);
            benchmark::DoNotOptimize(window->displayIfNeeded(cr));
        });
        return seconds;
    }
};

// One keystroke of an editor with everything after it cleaned up untimed.
double keystrokeStep(EditorWindow& editor) {
    const double seconds = editor.keystroke();
    editor.undoKeystroke(false);
    return seconds;
}

// One keystroke made untimed, then its delayed styling timed.
double delayedStylingStep(EditorWindow& editor) {
    editor.keystroke();
    const double seconds = editor.delayedStyling();
    editor.undoKeystroke(true);
    return seconds;
}

void BM_KeystrokeOverParse(benchmark::State& state) {
    EditorWindow editor(smallUnits, false);
    // The text the keystroke leaves, parsed from a copy made untimed.
    std::u16string typed = editor.storage->string();
    typed.insert(std::size_t(editor.place), 1, u'x');
    runSideBySide(
        state, [&] { return keystrokeStep(editor); },
        [&] {
            std::u16string copy = typed;
            return timedByThreadClock([&] {
                quillmere::ParsedMarkdown parsed(std::move(copy));
                benchmark::DoNotOptimize(parsed);
            });
        },
        "keystroke_us", "parse_us");
}
BENCHMARK(BM_KeystrokeOverParse)->Unit(benchmark::kMicrosecond)->Iterations(300)->UseManualTime();

void BM_KeystrokeLargeOverSmall(benchmark::State& state) {
    EditorWindow large(std::size_t(state.range(0)), false);
    EditorWindow small(smallUnits, true);
    runSideBySide(
        state, [&] { return keystrokeStep(large); }, [&] { return keystrokeStep(small); },
        "large_us", "small_us");
}
BENCHMARK(BM_KeystrokeLargeOverSmall)
    ->Arg(quillmere::bench::corpus1MB)
    ->Arg(quillmere::bench::corpus10MB)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->UseManualTime();

void BM_DelayedStylingLargeOverSmall(benchmark::State& state) {
    EditorWindow large(std::size_t(state.range(0)), false);
    EditorWindow small(smallUnits, true);
    runSideBySide(
        state, [&] { return delayedStylingStep(large); }, [&] { return delayedStylingStep(small); },
        "large_us", "small_us");
}
BENCHMARK(BM_DelayedStylingLargeOverSmall)
    ->Arg(quillmere::bench::corpus1MB)
    ->Arg(quillmere::bench::corpus10MB)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(30)
    ->UseManualTime();

} // namespace
