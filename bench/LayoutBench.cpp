// The layout manager's costs that grow with the text:
//  - full layout of the 1 MB corpus as plain paragraphs against Pango alone laying out the same
//    paragraphs (already in UTF-8) at the same width; "ratio" is layout manager / Pango;
//  - after a one-character insert in the middle of a 100 KB, 1 MB and 10 MB text, laying out
//    again up to the visible area around the edit, against Pango laying out the edited
//    paragraph once ("ratio"); the three sizes should cost the same;
//  - memory of a fully laid-out 1 MB text above the storage itself ("MB").
#include "support/CorpusGenerator.hpp"

#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphLayout.hpp"
#include "platform/text/TextStorage.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr double columnWidth = 720;

const Font& bodyFont() {
    static const Font font =
        *Font::make(FontDescriptor("DejaVu Sans", FontWeight::regular, FontSlant::upright), 15);
    return font;
}

// CPU time of the calling thread: both sides of every comparison are measured this way, so
// that other work on a busy machine does not count against either.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The text's paragraphs without their line ends.
std::vector<std::u16string_view> paragraphsOf(const std::u16string& text) {
    std::vector<std::u16string_view> paragraphs;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        paragraphs.push_back(std::u16string_view(text).substr(start, end - start));
        start = end + 1;
    }
    return paragraphs;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Pango alone: one layout per paragraph at the text width the layout manager gives it.
double pangoAlone(PangoContext* context, const std::vector<std::string>& paragraphs) {
    double begin = threadSeconds();
    int lines = 0;
    double textWidth = columnWidth - 10; // less the line fragment padding on both sides
    for (const std::string& paragraph : paragraphs) {
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, bodyFont().pangoDescription());
        pango_layout_set_text(layout, paragraph.data(), int(paragraph.size()));
        pango_layout_set_width(layout, pangoFromPoints(textWidth));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        lines += pango_layout_get_line_count(layout);
        g_object_unref(layout);
    }
    benchmark::DoNotOptimize(lines);
    return threadSeconds() - begin;
}

struct LaidOutText {
    std::shared_ptr<TextStorage> storage;
    std::shared_ptr<LayoutManager> layoutManager;
    std::shared_ptr<TextContainer> container;
};

LaidOutText makeText(std::u16string text) {
    LaidOutText t;
    t.storage = std::make_shared<TextStorage>(
        std::move(text), AttributeDictionary{{AttributeName::font, bodyFont()}});
    t.layoutManager = std::make_shared<LayoutManager>();
    t.layoutManager->setBackgroundLayoutEnabled(false);
    t.container = std::make_shared<TextContainer>(Size{columnWidth, 1e9});
    t.storage->addLayoutManager(t.layoutManager);
    t.layoutManager->addTextContainer(t.container);
    return t;
}

void BM_FullLayout1MB(benchmark::State& state) {
    std::u16string text =
        quillmere::bench::generateMarkdownCorpusUTF16(quillmere::bench::corpus1MB);
    std::vector<std::string> utf8;
    for (std::u16string_view paragraph : paragraphsOf(text))
        utf8.push_back(utf8FromUTF16(paragraph));
    PangoContextHandle context = makeTypesettingContext();
    auto storage =
        std::make_shared<TextStorage>(text, AttributeDictionary{{AttributeName::font, bodyFont()}});
    std::vector<double> pango;
    std::vector<double> manager;
    std::vector<double> ratios;
    for (auto _ : state) {
        pango.push_back(pangoAlone(context.get(), utf8));
        auto layoutManager = std::make_shared<LayoutManager>();
        layoutManager->setBackgroundLayoutEnabled(false);
        auto container = std::make_shared<TextContainer>(Size{columnWidth, 1e9});
        layoutManager->addTextContainer(container);
        storage->addLayoutManager(layoutManager);
        double begin = threadSeconds();
        layoutManager->ensureLayout(container.get());
        manager.push_back(threadSeconds() - begin);
        storage->removeLayoutManager(layoutManager);
        ratios.push_back(manager.back() / pango.back());
        state.SetIterationTime(manager.back());
    }
    // Medians: one pass disturbed by other work on the machine does not decide the figure.
    state.counters["pango_s"] = median(pango);
    state.counters["layout_s"] = median(manager);
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_FullLayout1MB)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

// Laid-out texts of each size, made once.
LaidOutText& laidOut(std::size_t bytes) {
    static std::map<std::size_t, LaidOutText> texts;
    auto it = texts.find(bytes);
    if (it == texts.end()) {
        it = texts.emplace(bytes, makeText(quillmere::bench::generateMarkdownCorpusUTF16(bytes)))
                 .first;
        it->second.layoutManager->ensureLayout(it->second.container.get());
    }
    return it->second;
}

void BM_EditRelayout(benchmark::State& state) {
    LaidOutText& t = laidOut(std::size_t(state.range(0)));
    const std::u16string& text = t.storage->string();
    // The middle of the first prose paragraph of 200 to 600 characters after the text's
    // middle, so that every size edits a paragraph of the same kind.
    std::size_t from = text.find(u'\n', text.size() / 2) + 1;
    std::int64_t at = 0;
    while (from < text.size()) {
        std::size_t next = std::min(text.find(u'\n', from), text.size());
        if (next - from >= 200 && next - from <= 600 && text[from] >= u'A' && text[from] <= u'Z') {
            at = std::int64_t(from + (next - from) / 2);
            break;
        }
        from = next + 1;
    }
    Range paragraphRange;
    Rect line = t.layoutManager->lineFragmentRect(at, &paragraphRange);
    Rect visible(0, line.minY() - 450, columnWidth, 900);

    // One Pango layout of the edited paragraph, for comparison.
    std::size_t start = text.rfind(u'\n', std::size_t(at));
    start = start == std::u16string::npos ? 0 : start + 1;
    std::size_t end = text.find(u'\n', std::size_t(at));
    std::string paragraph = utf8FromUTF16(std::u16string_view(text).substr(start, end - start));
    PangoContextHandle context = makeTypesettingContext();
    double pango = 0;
    for (int i = 0; i < 20; ++i)
        pango += pangoAlone(context.get(), {paragraph});
    pango /= 20;

    double relayout = 0;
    bool inserted = false;
    for (auto _ : state) {
        if (inserted)
            t.storage->replaceCharacters({at, 1}, u"");
        else
            t.storage->replaceCharacters({at, 0}, u"x");
        inserted = !inserted;
        double begin = threadSeconds();
        t.layoutManager->ensureLayout(visible, t.container.get());
        benchmark::DoNotOptimize(t.layoutManager->glyphRange(visible, t.container.get()));
        double elapsed = threadSeconds() - begin;
        relayout += elapsed;
        state.SetIterationTime(elapsed);
    }
    if (inserted)
        t.storage->replaceCharacters({at, 1}, u"");
    state.counters["paragraph_us"] = pango * 1e6;
    state.counters["relayout_us"] = relayout / double(state.iterations()) * 1e6;
    state.counters["ratio"] = relayout / double(state.iterations()) / pango;
}
BENCHMARK(BM_EditRelayout)
    ->Arg(quillmere::bench::corpus100KB)
    ->Arg(quillmere::bench::corpus1MB)
    ->Arg(quillmere::bench::corpus10MB)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400)
    ->UseManualTime();

// Resident memory in bytes, from /proc.
double residentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return double(resident) * 4096;
}

void BM_Memory1MB(benchmark::State& state) {
    std::u16string text =
        quillmere::bench::generateMarkdownCorpusUTF16(quillmere::bench::corpus1MB);
    double above = 0;
    for (auto _ : state) {
        LaidOutText t = makeText(text);
        double before = residentBytes();
        t.layoutManager->ensureLayout(t.container.get());
        above = residentBytes() - before;
        state.SetIterationTime(1);
    }
    state.counters["MB"] = above / (1 << 20);
}
BENCHMARK(BM_Memory1MB)->Iterations(1)->UseManualTime();

} // namespace
