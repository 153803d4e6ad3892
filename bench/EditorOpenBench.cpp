// Opening a Markdown file in the editor, beside the plainest work on the same bytes:
//   firstScreen/<bytes>: the file's bytes to the first screen drawn in an 820 x 900 editor window
//     (decode, the document's storage, the editor made on it with its plain first styling, the
//     window's layout and the first draw) vs cmark-gfm's parse plus HTML of the same bytes;
//     "ratio", side by side. The editor's background work (the analysis 20 ms later, the layout
//     of the rest in idle slices) is not part of the first screen: the clock never moves here
//     and the main loop does not run. Target: at most 4 at 10 MB, as for the reading view.
//   firstScreenSteps/<bytes>: where the time of firstScreen goes, step by step (milliseconds),
//     and how much of the text the first screen laid out ("laid_out_percent").
//   firstStyling/<bytes>: the main thread's share of the styling that follows the opening (the
//     analysis task waking, applying the worker's snapshot to the whole text: the part in view
//     at once, the rest in the idle slices that follow, the next frame),
//     vs cmark-gfm's parse plus HTML; neither the worker's parse (thread CPU time) nor the
//     background layout of the rest (switched off here) is counted.
//   typingAtOpen/<bytes>: a letter typed at the top of a text just opened (its first screen laid
//     out, the rest not yet; the frame drawn) vs the same in a text of 12000 units; "ratio".
//   documentFirstScreen/<bytes>: the same through the program's own classes: a Markdown
//     document reads the bytes, makes its window (toolbar, outline menu, the editor in edit
//     mode) and the window is laid out and drawn; then, apart, the main thread's share of what
//     the opening left on the main loop ("after_first_screen_ms": the word count's hand-over to
//     its worker and anything else posted; background layout off), and of building the outline
//     menu once: when it opens after the pause in which the outline is made on a worker
//     ("outline_after_pause_ms"), and right after an edit ("outline_ms", which parses the text
//     on the main thread).
#include "app/DocumentViewController.hpp"
#include "app/DocumentWindowController.hpp"
#include "app/MarkdownDocument.hpp"
#include "core/document/TextFileCodec.hpp"
#include "core/editor/EditorTextView.hpp"
#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/Event.hpp"
#include "platform/views/Window.hpp"
#include "support/BenchSetup.hpp"
#include "support/CmarkBaseline.hpp"
#include "support/CorpusGenerator.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <memory>
#include <string>

namespace {

using namespace quillmere;
using bench::corpus10MB;
using bench::corpus1MB;

constexpr double windowWidth = 820;
constexpr double windowHeight = 900;

// The clock every editor schedules on; only firstStyling moves it, so that an analysis wakes
// exactly when a case wants it to.
using bench::manualClock;
using bench::useOwnSettings;

// A window for an editor, with a surface to draw it into. The storage stands for the
// document's, which the document fills before its window's editor is made.
struct EditorScreen {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::TextStorage> storage;
    std::shared_ptr<EditorTextView> editor;
    platform::CairoSurfacePtr surface;
    platform::CairoPtr cr;

    EditorScreen()
        : window(
              std::make_shared<platform::Window>(platform::Rect(0, 0, windowWidth, windowHeight))),
          storage(std::make_shared<platform::TextStorage>()),
          surface(
              cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(windowWidth), int(windowHeight))),
          cr(cairo_create(surface.get())) {
        manualClock();
        window->makeKeyAndOrderFront();
    }

    void decode(const std::string& bytes) {
        storage->beginEditing();
        storage->replaceCharacters(platform::Range{0, storage->length()},
                                   TextFileCodec::decode(bytes).text);
        storage->endEditing();
    }
    void makeEditor() {
        auto stack = EditorTextView::make(storage, Theme::standard());
        editor = stack.textView;
        window->setContentView(stack.scrollView);
        window->makeFirstResponder(editor);
    }
    void layout() { window->layoutIfNeeded(); }
    void draw() { window->display(cr.get(), window->contentView()->frame()); }

    void open(const std::string& bytes) {
        decode(bytes);
        makeEditor();
        layout();
        draw();
    }
};

void firstScreen(benchmark::State& state) {
    const std::string& bytes =
        bench::cachedMarkdownCorpus(static_cast<std::size_t>(state.range(0)));
    bench::runSideBySide(
        state,
        [&] {
            EditorScreen screen; // made and freed untimed
            return bench::timedByThreadClock([&] { screen.open(bytes); });
        },
        [&] {
            return bench::timedByThreadClock(
                [&] { bench::runCmarkBaseline(bytes, bench::CmarkOutput::html); });
        },
        "editor_us", "cmark_html_us");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void firstScreenSteps(benchmark::State& state) {
    const std::string& bytes =
        bench::cachedMarkdownCorpus(static_cast<std::size_t>(state.range(0)));
    double decode = 0, make = 0, layout = 0, draw = 0, laid = 0;
    for (auto _ : state) {
        EditorScreen screen;
        decode += bench::timedBySteadyClock([&] { screen.decode(bytes); });
        make += bench::timedBySteadyClock([&] { screen.makeEditor(); });
        layout += bench::timedBySteadyClock([&] { screen.layout(); });
        draw += bench::timedBySteadyClock([&] { screen.draw(); });
        laid += double(screen.editor->layoutManager()->firstUnlaidCharacterIndex()) /
                double(std::max<std::int64_t>(1, screen.storage->length()));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["decode_ms"] = 1e3 * decode / n;
    state.counters["make_ms"] = 1e3 * make / n;
    state.counters["layout_ms"] = 1e3 * layout / n;
    state.counters["draw_ms"] = 1e3 * draw / n;
    state.counters["laid_out_percent"] = 100 * laid / n;
}

void firstStyling(benchmark::State& state) {
    const std::string& bytes =
        bench::cachedMarkdownCorpus(static_cast<std::size_t>(state.range(0)));
    bench::runSideBySide(
        state,
        [&] {
            EditorScreen screen;
            screen.open(bytes);
            // The idle slices that lay out the rest meanwhile are not part of the styling.
            screen.editor->layoutManager()->setBackgroundLayoutEnabled(false);
            const std::uint64_t returned = screen.editor->analysesReturned();
            return bench::timedByThreadClock([&] {
                manualClock().advance(EditorTextView::analysisDelay);
                platform::RunLoop::main().runUntil(
                    [&] { return screen.editor->analysesReturned() > returned; }, 600);
                // The part out of view is styled in idle slices after the snapshot came back.
                while (screen.editor->isStylingInProgress())
                    g_main_context_iteration(nullptr, FALSE);
                screen.window->displayIfNeeded(screen.cr.get());
            });
        },
        [&] {
            return bench::timedByThreadClock(
                [&] { bench::runCmarkBaseline(bytes, bench::CmarkOutput::html); });
        },
        "styling_us", "cmark_html_us");
}

// A letter typed at the caret and the frame drawn; the letter is taken out again untimed.
double typeLetter(EditorScreen& screen) {
    const platform::Event key =
        platform::Event::key(platform::EventType::keyDown, u"x", platform::Key::character)
            .withCharactersIgnoringModifiers(u"x");
    const double seconds = bench::timedByThreadClock([&] {
        screen.window->sendEvent(key);
        benchmark::DoNotOptimize(screen.window->displayIfNeeded(screen.cr.get()));
    });
    screen.editor->doCommand("deleteBackward:");
    screen.window->displayIfNeeded(screen.cr.get());
    return seconds;
}

void typingAtOpen(benchmark::State& state) {
    const std::string& bytes =
        bench::cachedMarkdownCorpus(static_cast<std::size_t>(state.range(0)));
    const std::string smallBytes = bytes.substr(0, 12000);
    EditorScreen large, small;
    for (auto [screen, text] : {std::pair{&large, &bytes}, std::pair{&small, &smallBytes}}) {
        screen->open(*text);
        // The rest stays unlaid, as in the moments after opening.
        screen->editor->layoutManager()->setBackgroundLayoutEnabled(false);
        screen->editor->setSelectedRange(platform::Range{20, 0});
    }
    // Both take the road of a long text: the analysis waits for a pause in typing.
    small.editor->setSynchronousStylingLimit(0);
    bench::runSideBySide(
        state, [&] { return typeLetter(large); }, [&] { return typeLetter(small); }, "large_us",
        "small_us");
    state.counters["laid_out_percent"] =
        100.0 * double(large.editor->layoutManager()->firstUnlaidCharacterIndex()) /
        double(large.storage->length());
}

struct DocumentScreen {
    std::shared_ptr<MarkdownDocument> document = std::make_shared<MarkdownDocument>();
    std::shared_ptr<DocumentWindowController> controller;
    platform::CairoSurfacePtr surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 900)};
    platform::CairoPtr cr{cairo_create(surface.get())};

    void open(const std::string& bytes) {
        document->readFromData(bytes, "net.daringfireball.markdown");
        document->makeWindowControllers();
        controller =
            std::static_pointer_cast<DocumentWindowController>(document->windowControllers()[0]);
        const auto window = controller->window();
        window->makeKeyAndOrderFront();
        window->layoutIfNeeded();
        window->display(cr.get(), window->contentView()->frame());
    }
};

void documentFirstScreen(benchmark::State& state) {
    const std::string& bytes =
        bench::cachedMarkdownCorpus(static_cast<std::size_t>(state.range(0)));
    manualClock();
    useOwnSettings();
    std::vector<double> after, outline, outlineAfterPause;
    bench::runSideBySide(
        state,
        [&] {
            DocumentScreen screen;
            const double seconds = bench::timedByThreadClock([&] { screen.open(bytes); });
            screen.controller->content()->editor()->layoutManager()->setBackgroundLayoutEnabled(
                false);
            after.push_back(bench::timedByThreadClock([] {
                manualClock().advance(0); // what was posted without a delay wakes
                platform::RunLoop::main().runPending();
            }));
            auto& content = *screen.controller->content();
            manualClock().advance(DocumentViewController::outlineDelay);
            platform::RunLoop::main().runUntil([&] { return content.hasCurrentOutline(); }, 60);
            outlineAfterPause.push_back(bench::timedByThreadClock(
                [&] { benchmark::DoNotOptimize(content.outlineHeadings()); }));
            auto& storage = *screen.document->textStorage();
            storage.replaceCharacters(platform::Range(storage.length(), 0), u"x");
            outline.push_back(bench::timedByThreadClock(
                [&] { benchmark::DoNotOptimize(content.outlineHeadings()); }));
            return seconds;
        },
        [&] {
            return bench::timedByThreadClock(
                [&] { bench::runCmarkBaseline(bytes, bench::CmarkOutput::html); });
        },
        "document_us", "cmark_html_us");
    state.counters["after_first_screen_ms"] = 1e3 * bench::median(after);
    state.counters["outline_ms"] = 1e3 * bench::median(outline);
    state.counters["outline_after_pause_ms"] = 1e3 * bench::median(outlineAfterPause);
}

} // namespace

BENCHMARK(documentFirstScreen)
    ->Arg(corpus1MB)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(documentFirstScreen)
    ->Arg(corpus10MB)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstScreen)
    ->Arg(corpus1MB)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstScreen)
    ->Arg(corpus10MB)
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(typingAtOpen)
    ->Arg(corpus1MB)
    ->Arg(corpus10MB)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(firstScreenSteps)->Arg(corpus1MB)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(firstScreenSteps)->Arg(corpus10MB)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(firstStyling)
    ->Arg(corpus1MB)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(firstStyling)
    ->Arg(corpus10MB)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
