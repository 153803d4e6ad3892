// One typed character in the text view, end to end: insertText (storage edit, undo record,
// selection), laying out again what changed, and drawing the damage the window collects, as a
// frame of the GTK host would. Interleaved in one loop:
//  - the keystroke at 12000 units, 1 MB and 10 MB of text: "ratio_10MB" is 10 MB / 12000,
//    which should stay near 1 (the cost follows the edited paragraph and the visible area);
//  - Pango laying out the one paragraph the keystroke touches, against the 12000-unit
//    keystroke: "ratio_paragraph" is keystroke / paragraph.
#include "support/CorpusGenerator.hpp"

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphLayout.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/Window.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr double windowWidth = 820;
constexpr double windowHeight = 900;

const Font& bodyFont() {
    static const Font font =
        *Font::make(FontDescriptor("DejaVu Sans", FontWeight::regular, FontSlant::upright), 15);
    return font;
}

// CPU time of this thread: other work on a busy machine counts against neither side.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A window showing a text view in a scroll view, as the editor's stack is built, with the caret
// in the middle of a prose paragraph in the middle of the text, scrolled into view and drawn.
struct Editor {
    std::shared_ptr<TextStorage> storage;
    std::shared_ptr<Window> window;
    std::shared_ptr<TextView> view;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::int64_t caret = 0;
    std::string paragraph; // UTF-8 of the edited paragraph, for Pango alone

    explicit Editor(std::size_t units) {
        storage =
            std::make_shared<TextStorage>(quillmere::bench::generateMarkdownCorpusUTF16(units),
                                          AttributeDictionary{{AttributeName::font, bodyFont()}});
        auto layoutManager = std::make_shared<LayoutManager>();
        layoutManager->setBackgroundLayoutEnabled(false);
        storage->addLayoutManager(layoutManager);
        auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, windowWidth, windowHeight));
        scrollView->setHasVerticalScroller(true);
        const Size content = scrollView->contentSize();
        auto container = std::make_shared<TextContainer>(Size(content.width, 1e7));
        container->setWidthTracksTextView(true);
        layoutManager->addTextContainer(container);
        view = std::make_shared<TextView>(Rect(0, 0, content.width, content.height), container);
        view->setTextContainerInset(Size(20, 26));
        view->setTypingAttributes(AttributeDictionary{{AttributeName::font, bodyFont()}});
        scrollView->setDocumentView(view);
        window = std::make_shared<Window>(Rect(0, 0, windowWidth, windowHeight));
        window->setContentView(scrollView);
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(view);
        surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(windowWidth), int(windowHeight));
        cr = cairo_create(surface);
        layoutManager->ensureLayout();
        view->sizeToFit();

        const std::u16string& text = storage->string();
        std::size_t from = text.find(u'\n', text.size() / 2) + 1;
        while (from < text.size()) {
            const std::size_t next = std::min(text.find(u'\n', from), text.size());
            if (next - from >= 200 && next - from <= 600 && text[from] >= u'A' &&
                text[from] <= u'Z') {
                caret = std::int64_t(from + (next - from) / 2);
                paragraph = utf8FromUTF16(std::u16string_view(text).substr(from, next - from));
                break;
            }
            from = next + 1;
        }
        view->setSelectedRange(Range{caret, 0});
        view->scrollRangeToVisible(Range{caret, 0});
        window->displayIfNeeded(cr);
    }
    ~Editor() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // One keystroke and its frame; the character is taken out again, untimed.
    double type() {
        const double begin = threadSeconds();
        view->insertText(u"x");
        benchmark::DoNotOptimize(window->displayIfNeeded(cr));
        const double elapsed = threadSeconds() - begin;
        view->deleteBackward(nullptr);
        window->displayIfNeeded(cr);
        return elapsed;
    }
};

// Pango alone laying out one paragraph at the text view's line width.
double pangoParagraph(PangoContext* context, const std::string& paragraph, double width) {
    const double begin = threadSeconds();
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, bodyFont().pangoDescription());
    pango_layout_set_text(layout, paragraph.data(), int(paragraph.size()));
    pango_layout_set_width(layout, pangoFromPoints(width));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    benchmark::DoNotOptimize(pango_layout_get_line_count(layout));
    g_object_unref(layout);
    return threadSeconds() - begin;
}

void BM_TypedCharacter(benchmark::State& state) {
    Clock::setCurrent(std::make_shared<ManualClock>(0));
    Editor small(12000);
    Editor medium(quillmere::bench::corpus1MB);
    Editor large(quillmere::bench::corpus10MB);
    PangoContextHandle context = makeTypesettingContext();
    const double lineWidth = small.view->textContainer()->size().width - 10;
    std::vector<double> smallTimes, mediumTimes, largeTimes, paragraphTimes, ratios10MB,
        ratiosParagraph;
    for (auto _ : state) {
        smallTimes.push_back(small.type());
        mediumTimes.push_back(medium.type());
        largeTimes.push_back(large.type());
        paragraphTimes.push_back(pangoParagraph(context.get(), small.paragraph, lineWidth));
        ratios10MB.push_back(largeTimes.back() / smallTimes.back());
        ratiosParagraph.push_back(smallTimes.back() / paragraphTimes.back());
        state.SetIterationTime(smallTimes.back());
    }
    state.counters["us_12000"] = median(smallTimes) * 1e6;
    state.counters["us_1MB"] = median(mediumTimes) * 1e6;
    state.counters["us_10MB"] = median(largeTimes) * 1e6;
    state.counters["us_paragraph"] = median(paragraphTimes) * 1e6;
    state.counters["ratio_10MB"] = median(ratios10MB);
    state.counters["ratio_paragraph"] = median(ratiosParagraph);
    Clock::setCurrent(nullptr);
}
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseManualTime();

} // namespace
