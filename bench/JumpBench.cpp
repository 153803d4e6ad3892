// Going far into a long document just opened, through the program's own classes: each case
// times the same action in a 10 MB document and in a 100 KB one, side by side; "ratio" is the
// first over the second. The document is opened afresh (untimed) for every step, in a 1000 x 900
// window; the clock never moves and the main loop does not run, so no background layout helps.
//   ctrlEnd/<bytes>:        Ctrl+End in the editor (the caret to the end, scrolled to it) and
//                           the frame drawn.
//   readAtEnd/<bytes>:      the editor scrolled to the end, the switch to the reading view
//                           (shown scrolled to the end) and its frame drawn; the reading view
//                           was shown before (untimed): its parse is made, its rendering in
//                           slices under way from the top.
//   lastHeadingRead/<bytes>: the outline's last heading revealed in the reading view, drawn;
//                           the reading view's whole rendering is made before (untimed).
//   lastHeadingEdit/<bytes>: the same in the editor.
// Target: a ratio of at most 3 for each. The 100 KB document is shorter than the distance the
// layout manager lays out whole before it jumps, so its side lays out all the text above the
// target; the 10 MB side lays out near the target and estimates the rest.
#include "app/DocumentViewController.hpp"
#include "app/DocumentWindowController.hpp"
#include "app/MarkdownDocument.hpp"
#include "core/editor/EditorTextView.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/Window.hpp"
#include "support/BenchSetup.hpp"
#include "support/CorpusGenerator.hpp"
#include "support/DocumentWindowScreen.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace quillmere;
using Mode = DocumentViewController::Mode;

struct DocumentScreen : bench::DocumentWindowScreen {
    explicit DocumentScreen(const std::string& bytes) {
        bench::manualClock();
        bench::useOwnSettings();
        open(bytes);
        content().switchMode(Mode::edit);
        draw();
    }
    void draw() {
        window->layoutIfNeeded();
        window->display(cr.get(), window->contentView()->frame());
    }
    void ctrlEnd() {
        window->sendEvent(platform::Event::key(platform::EventType::keyDown, u"",
                                               platform::Key::end,
                                               platform::ModifierFlags::control));
        draw();
    }
    // The reading view showing the document: a long text is parsed for it on a worker, which
    // is waited for (the loop runs only until the first slice of the rendering shows).
    void showReading() {
        content().switchMode(Mode::read);
        platform::RunLoop::main().runUntil([&] { return !content().previewIsStale(); }, 60);
        draw();
    }
    // The outline of edit mode, made as after a pause in typing.
    // The outline waits for the editor's analysis of the text on the clock, which moves here
    // only when the benchmark moves it.
    void makeOutline() {
        bench::manualClock().advance(DocumentViewController::outlineDelay);
        for (int turn = 0; turn < 6000 && !content().hasCurrentOutline(); ++turn) {
            platform::RunLoop::main().runUntil([&] { return content().hasCurrentOutline(); }, 0.01);
            bench::manualClock().advance(DocumentViewController::outlineAnalysisPoll);
        }
    }
};

// Each side opens its document untimed, prepares it with `prepare` and times `action`.
template <typename Prepare, typename Action>
void largeOverSmall(benchmark::State& state, Prepare&& prepare, Action&& action) {
    const std::string& large =
        bench::cachedMarkdownCorpus(static_cast<std::size_t>(state.range(0)));
    const std::string& small = bench::cachedMarkdownCorpus(bench::corpus100KB);
    auto side = [&](const std::string& bytes) {
        DocumentScreen screen(bytes);
        prepare(screen);
        return bench::timedByThreadClock([&] { action(screen); });
    };
    bench::runSideBySide(
        state, [&] { return side(large); }, [&] { return side(small); }, "large_us", "small_us");
}

void ctrlEnd(benchmark::State& state) {
    largeOverSmall(
        state, [](DocumentScreen&) {}, [](DocumentScreen& screen) { screen.ctrlEnd(); });
}

void readAtEnd(benchmark::State& state) {
    largeOverSmall(
        state,
        [](DocumentScreen& screen) {
            screen.showReading(); // the rendering, shown at the top
            screen.content().switchMode(Mode::edit);
            screen.ctrlEnd();
        },
        [](DocumentScreen& screen) {
            screen.content().switchMode(Mode::read);
            screen.draw();
        });
}

void lastHeadingRead(benchmark::State& state) {
    largeOverSmall(
        state,
        [](DocumentScreen& screen) {
            // The whole rendering, as the outline needs it, made before.
            screen.showReading();
            screen.content().preview().finishRendering();
            screen.draw();
        },
        [](DocumentScreen& screen) {
            screen.content().revealHeading(int(screen.content().outlineHeadings().size()) - 1);
            screen.draw();
        });
}

void lastHeadingEdit(benchmark::State& state) {
    largeOverSmall(
        state, [](DocumentScreen& screen) { screen.makeOutline(); },
        [](DocumentScreen& screen) {
            screen.content().revealHeading(int(screen.content().outlineHeadings().size()) - 1);
            screen.draw();
        });
}

} // namespace

BENCHMARK(ctrlEnd)
    ->Arg(bench::corpus10MB)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(readAtEnd)
    ->Arg(bench::corpus10MB)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(lastHeadingRead)
    ->Arg(bench::corpus10MB)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(lastHeadingEdit)
    ->Arg(bench::corpus10MB)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
