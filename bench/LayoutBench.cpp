// The layout manager's costs that grow with the text:
//  - full layout of the 1 MB corpus as plain paragraphs against Pango alone laying out the same
//    paragraphs (already in UTF-8) at the same width; "ratio" is layout manager / Pango;
//  - after a one-character insert in the middle of a 100 KB, 1 MB and 10 MB text, laying out
//    again up to the visible area around the edit, against Pango laying out the edited
//    paragraph once: the three sizes and Pango take turns in one loop; "ratio" is the 10 MB
//    relayout over Pango's paragraph, "ratio_10MB" the 10 MB relayout over the 100 KB one (the
//    three sizes should cost the same);
//  - heap held by a fully laid-out 1 MB text above the storage itself ("MB").
#include "support/CorpusGenerator.hpp"
#include "support/SideBySide.hpp"

#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphLayout.hpp"
#include "platform/text/TextStorage.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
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

// Both sides of every comparison are timed by the thread's CPU time, so that other work on a
// busy machine does not count against either.
using quillmere::bench::threadSeconds;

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
    Range shared; // the text shared by every size (see generateMarkdownCorpusAroundUTF16)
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
        layoutManager->ensureLayout();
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

// Laid-out texts of each size, made once: each has the same 100 KB in its middle.
LaidOutText& laidOut(std::size_t bytes) {
    static std::map<std::size_t, LaidOutText> texts;
    auto it = texts.find(bytes);
    if (it == texts.end()) {
        quillmere::bench::CorpusAround corpus =
            quillmere::bench::generateMarkdownCorpusAroundUTF16(bytes);
        it = texts.emplace(bytes, makeText(std::move(corpus.text))).first;
        it->second.shared = corpus.shared;
        it->second.layoutManager->ensureLayout();
    }
    return it->second;
}

// A paragraph of 200 to 600 characters in the middle of a laid-out text, edited by inserting a
// letter in its middle and deleting it again, and the visible area around it.
struct RelayoutCase {
    explicit RelayoutCase(LaidOutText& text) : t(text) {
        const std::u16string& string = t.storage->string();
        // The middle of the first prose paragraph of 200 to 600 characters after the middle of
        // the shared text, so that every size edits the same paragraph in its middle.
        std::size_t from =
            string.find(u'\n', std::size_t(t.shared.location + t.shared.length / 2)) + 1;
        while (from < string.size()) {
            std::size_t next = std::min(string.find(u'\n', from), string.size());
            if (next - from >= 200 && next - from <= 600 && string[from] >= u'A' &&
                string[from] <= u'Z') {
                at = std::int64_t(from + (next - from) / 2);
                break;
            }
            from = next + 1;
        }
        Rect line = t.layoutManager->lineFragmentRect(at);
        visible = Rect(0, line.minY() - 450, columnWidth, 900);
        std::size_t start = string.rfind(u'\n', std::size_t(at));
        start = start == std::u16string::npos ? 0 : start + 1;
        std::size_t end = string.find(u'\n', std::size_t(at));
        paragraph = utf8FromUTF16(std::u16string_view(string).substr(start, end - start));
    }
    RelayoutCase(const RelayoutCase&) = delete;
    RelayoutCase& operator=(const RelayoutCase&) = delete;
    ~RelayoutCase() {
        if (inserted)
            t.storage->replaceCharacters({at, 1}, u"");
    }

    // Makes the next edit and returns the time of laying out the visible area again.
    double next() {
        if (inserted)
            t.storage->replaceCharacters({at, 1}, u"");
        else
            t.storage->replaceCharacters({at, 0}, u"x");
        inserted = !inserted;
        return quillmere::bench::timedByThreadClock([&] {
            t.layoutManager->ensureLayout(visible);
            benchmark::DoNotOptimize(t.layoutManager->glyphRange(visible));
        });
    }

    LaidOutText& t;
    std::int64_t at = 0;
    Rect visible;
    std::string paragraph; // the edited paragraph in UTF-8, without the letter
    bool inserted = false;
};

void BM_EditRelayout(benchmark::State& state) {
    constexpr std::array<std::size_t, 3> sizes{
        quillmere::bench::corpus100KB, quillmere::bench::corpus1MB, quillmere::bench::corpus10MB};
    constexpr std::array<const char*, 3> names{"100KB", "1MB", "10MB"};
    std::array<std::unique_ptr<RelayoutCase>, 3> cases;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        cases[i] = std::make_unique<RelayoutCase>(laidOut(sizes[i]));
    PangoContextHandle context = makeTypesettingContext();
    const std::vector<std::string> paragraph{cases[0]->paragraph}; // the same in every size
    std::array<double, 3> relayout{};
    double pango = 0;
    std::size_t turn = 0;
    for (auto _ : state) {
        // Each round starts with another of the four, so that none always follows the same one.
        for (std::size_t k = 0; k <= sizes.size(); ++k) {
            const std::size_t i = (turn + k) % (sizes.size() + 1);
            if (i == sizes.size())
                pango += pangoAlone(context.get(), paragraph);
            else
                relayout[i] += cases[i]->next();
        }
        ++turn;
        state.SetIterationTime(0); // the counters are the result
    }
    const double n = double(state.iterations());
    state.counters["paragraph_us"] = pango / n * 1e6;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        state.counters[std::string("relayout_us_") + names[i]] = relayout[i] / n * 1e6;
    state.counters["ratio"] = relayout[2] / pango;
    state.counters["ratio_10MB"] = relayout[2] / relayout[0];
}
BENCHMARK(BM_EditRelayout)->Iterations(400)->UseManualTime();

// Heap in use, in bytes: blocks handed out from malloc's arenas and the large ones it maps on
// their own. Unlike the resident size, this does not depend on how much freed memory earlier work
// left behind for reuse.
double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

void BM_Memory1MB(benchmark::State& state) {
    std::u16string text =
        quillmere::bench::generateMarkdownCorpusUTF16(quillmere::bench::corpus1MB);
    // Fonts, the typesetting context and Pango's caches are made once per process, by the first
    // layout: a smaller text of the same kind laid out first makes them, so that they count
    // whether or not other cases ran before.
    {
        LaidOutText warm = makeText(text.substr(0, quillmere::bench::corpus100KB));
        warm.layoutManager->ensureLayout();
    }
    std::vector<double> held;
    for (auto _ : state) {
        LaidOutText t = makeText(text);
        double before = heapBytes();
        t.layoutManager->ensureLayout();
        held.push_back(heapBytes() - before);
        state.SetIterationTime(1);
    }
    state.counters["MB"] = median(held) / (1 << 20);
}
BENCHMARK(BM_Memory1MB)->Iterations(3)->UseManualTime();

} // namespace
