// One long paragraph beside a text of ordinary paragraphs of the same size and the same words,
// side by side ("ratio": the long paragraph's median time over the ordinary text's). Target:
// within 3, and within 200 MB more memory (editorMemory's "extra_mb").
//   preview/<case>: the reading view's picture of the file's first screen (820 x 900), as the
//     preview program writes it (parse, render, lay out, draw, encode).
//   editorFirstScreen/<case>: the editor opened on the text (spelling on, as it opens) to its
//     first frame.
//   editorLayoutDone/<case>: the same, then the styling that follows the opening (the analysis
//     20 ms later, and every idle slice of its styling), the whole text laid out and the first
//     screen drawn again, as after the background layout finished.
//   editorEndFrame/<case>: one frame at the end of the text, the last 2000 characters selected,
//     in an editor that laid out all of it (the frame alone is timed).
// The cases, each of 300 KB unless named otherwise:
//   0 emphasis: "word *em* more " over and over;  1 links: emphasis, strong text and links;
//   2 words: ordinary words, one in eleven misspelt (spelling);
//   3 markers: "*a _b " (unclosed markers);  4 emphasis1MB: case 0 at 1 MB;
//   5 unbroken1MB: one word of 1 MB, without a space (lines break between letters).
#include "core/editor/EditorTextView.hpp"
#include "core/render/Theme.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/Window.hpp"
#include "quicklook/PreviewPicture.hpp"
#include "quicklook/PreviewViewController.hpp"
#include "support/BenchDirectory.hpp"
#include "support/BenchSetup.hpp"
#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillmere;

constexpr double windowWidth = 820;
constexpr double windowHeight = 900;

struct Case {
    const char* name;
    const char* unit; // repeated to the size
    std::size_t bytes;
};
const Case cases[] = {
    {"emphasis", "word *em* more ", 300 * 1024},
    {"links", "some *emphasis* and a [link](https://example.org/x) then **strong** ", 300 * 1024},
    {"words", "ordinary words make a paragrph of plain text without markup here ", 300 * 1024},
    {"markers", "*a _b ", 300 * 1024},
    {"emphasis1MB", "word *em* more ", 1024 * 1024},
    {"unbroken1MB", "x", 1024 * 1024},
};

// The unit over and over to the size, as one paragraph.
std::string longParagraph(const Case& c) {
    std::string text;
    const std::string unit = c.unit;
    while (text.size() < c.bytes)
        text += unit;
    text.resize(c.bytes);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text + "\n";
}

// The same words in paragraphs of about 600 bytes, to the same size.
std::string ordinaryParagraphs(const Case& c) {
    std::string text;
    const std::string unit = c.unit;
    while (text.size() < c.bytes) {
        std::string paragraph;
        while (paragraph.size() < 600)
            paragraph += unit;
        paragraph.resize(600);
        while (!paragraph.empty() && paragraph.back() == ' ')
            paragraph.pop_back();
        text += paragraph + "\n\n";
    }
    return text;
}

bench::BenchDirectory& directory() {
    static bench::BenchDirectory instance("quillmere-longpara-bench-");
    return instance;
}

struct CaseFiles {
    std::string longText, ordinaryText;
    std::string longPath, ordinaryPath, pngPath;
};
const CaseFiles& files(std::size_t index) {
    static std::map<std::size_t, CaseFiles> made;
    CaseFiles& f = made[index];
    if (f.longPath.empty()) {
        const Case& c = cases[index];
        f.longText = longParagraph(c);
        f.ordinaryText = ordinaryParagraphs(c);
        f.longPath = directory().write(std::string(c.name) + "-long.md", f.longText);
        f.ordinaryPath = directory().write(std::string(c.name) + "-ordinary.md", f.ordinaryText);
        f.pngPath = directory().write(std::string(c.name) + ".png", "");
    }
    return f;
}

double previewSeconds(const std::string& path, const std::string& png) {
    return bench::timedByThreadClock([&] {
        auto controller = PreviewViewController::make();
        bool answered = false;
        controller->preparePreviewOfFile(
            platform::URL::fileURL(path),
            [&](std::optional<platform::FileError>) { answered = true; });
        platform::RunLoop::main().runUntil([&] { return answered; }, 3600);
        const PreviewPicture picture(int(windowWidth), int(windowHeight),
                                     platform::Appearance::light());
        benchmark::DoNotOptimize(picture.write(controller, png));
    });
}

void preview(benchmark::State& state) {
    const CaseFiles& f = files(std::size_t(state.range(0)));
    state.SetLabel(cases[state.range(0)].name);
    bench::runSideBySide(
        state, [&] { return previewSeconds(f.longPath, f.pngPath); },
        [&] { return previewSeconds(f.ordinaryPath, f.pngPath); }, "long_us", "ordinary_us");
}

// The editor's clock never moves here: the styling that follows the opening waits for it.
using bench::manualClock;

// A shown window with an empty storage and a surface to draw into, on the held clock; the
// editor comes with showEditor().
struct EditorWindow {
    platform::ManualClock& clock = manualClock();
    std::shared_ptr<platform::Window> window =
        std::make_shared<platform::Window>(platform::Rect(0, 0, windowWidth, windowHeight));
    std::shared_ptr<platform::TextStorage> storage = std::make_shared<platform::TextStorage>();
    platform::CairoSurfacePtr surface{
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(windowWidth), int(windowHeight))};
    platform::CairoPtr cr{cairo_create(surface.get())};

    EditorWindow() { window->makeKeyAndOrderFront(); }

    // The editor made on the storage, put in the window with the keyboard focus and laid out.
    EditorTextView::Stack showEditor() {
        auto stack = EditorTextView::make(storage, Theme::standard());
        window->setContentView(stack.scrollView);
        window->makeFirstResponder(stack.textView);
        window->layoutIfNeeded();
        return stack;
    }
    void draw() { window->display(cr.get(), window->contentView()->frame()); }
};

double editorSeconds(const std::string& text, bool layoutAll) {
    EditorWindow screen;
    const std::u16string decoded = platform::utf16FromUTF8(text);
    return bench::timedByThreadClock([&] {
        screen.storage->beginEditing();
        screen.storage->replaceCharacters(platform::Range{0, 0}, decoded);
        screen.storage->endEditing();
        auto stack = screen.showEditor();
        screen.draw();
        if (layoutAll) {
            // The styling that follows the opening (emphasis, links), then the whole text.
            const std::uint64_t returned = stack.textView->analysesReturned();
            manualClock().advance(EditorTextView::analysisDelay);
            platform::RunLoop::main().runUntil(
                [&] {
                    return stack.textView->analysesReturned() > returned &&
                           !stack.textView->isStylingInProgress();
                },
                3600);
            screen.window->displayIfNeeded(screen.cr.get());
            platform::LayoutManager* manager = stack.textView->layoutManager();
            manager->ensureLayoutForCharacterRange(platform::Range{0, screen.storage->length()});
            screen.window->layoutIfNeeded();
            screen.draw();
        }
    });
}

void editorFirstScreen(benchmark::State& state) {
    const CaseFiles& f = files(std::size_t(state.range(0)));
    state.SetLabel(cases[state.range(0)].name);
    bench::runSideBySide(
        state, [&] { return editorSeconds(f.longText, false); },
        [&] { return editorSeconds(f.ordinaryText, false); }, "long_us", "ordinary_us");
}

void editorLayoutDone(benchmark::State& state) {
    const CaseFiles& f = files(std::size_t(state.range(0)));
    state.SetLabel(cases[state.range(0)].name);
    bench::runSideBySide(
        state, [&] { return editorSeconds(f.longText, true); },
        [&] { return editorSeconds(f.ordinaryText, true); }, "long_us", "ordinary_us");
}

// A frame at the end of the text, with the last 2000 characters selected, in an editor that
// has laid out the whole text (only the frame is timed).
double endFrameSeconds(const std::string& text) {
    EditorWindow screen;
    screen.storage->replaceCharacters(platform::Range{0, 0}, platform::utf16FromUTF8(text));
    auto stack = screen.showEditor();
    const std::int64_t length = screen.storage->length();
    stack.textView->layoutManager()->ensureLayoutForCharacterRange(platform::Range{0, length});
    stack.textView->setSelectedRange(platform::Range{length - 2000, 1999});
    stack.textView->scrollRangeToVisible(platform::Range{length - 1, 0});
    screen.window->layoutIfNeeded();
    screen.draw();
    return bench::timedByThreadClock([&] {
        stack.textView->setNeedsDisplay();
        screen.window->displayIfNeeded(screen.cr.get());
    });
}

void editorEndFrame(benchmark::State& state) {
    const CaseFiles& f = files(std::size_t(state.range(0)));
    state.SetLabel(cases[state.range(0)].name);
    bench::runSideBySide(
        state, [&] { return endFrameSeconds(f.longText); },
        [&] { return endFrameSeconds(f.ordinaryText); }, "long_us", "ordinary_us");
}

// Bytes the process has allocated and not freed, in MB (glibc).
double allocatedMB() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Memory an editor holds with the whole text laid out and drawn, the long paragraph's over the
// ordinary text's ("extra_mb"), by the allocator's count of bytes in use while it is open.
void editorMemory(benchmark::State& state) {
    const CaseFiles& f = files(std::size_t(state.range(0)));
    state.SetLabel(cases[state.range(0)].name);
    double longOne = 0, ordinary = 0;
    for (auto _ : state) {
        auto measure = [&](const std::string& text) {
            manualClock();
            const double before = allocatedMB();
            auto window =
                std::make_shared<platform::Window>(platform::Rect(0, 0, windowWidth, windowHeight));
            auto storage = std::make_shared<platform::TextStorage>();
            storage->replaceCharacters(platform::Range{0, 0}, platform::utf16FromUTF8(text));
            auto stack = EditorTextView::make(storage, Theme::standard());
            window->setContentView(stack.scrollView);
            window->layoutIfNeeded();
            stack.textView->layoutManager()->ensureLayoutForCharacterRange(
                platform::Range{0, storage->length()});
            platform::CairoSurfacePtr surface(cairo_image_surface_create(
                CAIRO_FORMAT_ARGB32, int(windowWidth), int(windowHeight)));
            platform::CairoPtr cr(cairo_create(surface.get()));
            window->display(cr.get(), window->contentView()->frame());
            return allocatedMB() - before;
        };
        ordinary = measure(f.ordinaryText);
        longOne = measure(f.longText);
    }
    state.counters["long_mb"] = longOne;
    state.counters["ordinary_mb"] = ordinary;
    state.counters["extra_mb"] = longOne - ordinary;
}

void allCases(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < int(std::size(cases)); ++i)
        b->Arg(i);
    b->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(preview)->Apply(allCases);
BENCHMARK(editorFirstScreen)->Apply(allCases);
BENCHMARK(editorLayoutDone)->Apply(allCases);
BENCHMARK(editorEndFrame)->Apply(allCases);
BENCHMARK(editorMemory)->DenseRange(0, int(std::size(cases)) - 1)->Iterations(1);

} // namespace
