// The text model's two costs that could grow with the text:
//  - a one-character insert into a 10 MB text storage (5 Mi UTF-16 units) holding as many
//    attribute runs as the editor's styler gives Markdown of that length, processed (delegate,
//    notification, an observer standing in for a layout manager), against a plain memmove of the
//    text's bytes (what a flat string pays per insert; the storage's gap buffers should make the
//    "ratio" tiny);
//  - building a 1 MB attributed string (512 Ki units) from as many runs as the renderer makes
//    for a reading view of that length, against building the bare std::u16string and a plain
//    run list.
// The densities are measured at start on the standard 100 KB corpus (counters "runs" and
// "runs_per_Ki_units"), so that they follow what the styler and renderer make.
// Each pair is also timed side by side in one benchmark whose "ratio" counter is the quotient.
#include "support/CorpusGenerator.hpp"

#include "core/editor/EditorStyler.hpp"
#include "core/editor/SyntaxSnapshot.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "core/render/Theme.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/TextStorage.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr std::size_t storageBytes = 10 << 20;
constexpr std::size_t builtBytes = 1 << 20;

// Attribute runs per 1024 UTF-16 units of the editor's storage after the styler's apply.
double styledRunsPerKiUnits() {
    static const double density = [] {
        const std::u16string text =
            quillmere::bench::generateMarkdownCorpusUTF16(quillmere::bench::corpus100KB);
        quillmere::EditorStyler styler(quillmere::Theme::standard());
        TextStorage storage(text, styler.baseAttributes());
        styler.apply(quillmere::SyntaxSnapshot(text), storage, {}, std::nullopt);
        return double(storage.runs().count()) / (double(storage.length()) / 1024);
    }();
    return density;
}

// Attribute runs per 1024 UTF-16 units of the renderer's attributed string.
double renderedRunsPerKiUnits() {
    static const double density = [] {
        const std::u16string text =
            quillmere::bench::generateMarkdownCorpusUTF16(quillmere::bench::corpus100KB);
        quillmere::MarkdownRenderer renderer(quillmere::Theme::standard(), std::nullopt);
        const auto& rendered = *renderer.render(text).attributedString;
        return double(rendered.runs().count()) / (double(rendered.length()) / 1024);
    }();
    return density;
}

std::size_t runsFor(std::size_t units, double perKiUnits) {
    return std::size_t(double(units) / 1024 * perKiUnits);
}

std::size_t storageRuns() { return runsFor(storageBytes / 2, styledRunsPerKiUnits()); }
std::size_t builtRuns() { return runsFor(builtBytes / 2, renderedRunsPerKiUnits()); }

void reportRuns(benchmark::State& state, std::size_t runs, double perKiUnits) {
    state.counters["runs"] = double(runs);
    state.counters["runs_per_Ki_units"] = perKiUnits;
}

// A handful of distinct dictionaries, as styled Markdown has: body, bold, code, link, heading.
const std::vector<AttributeDictionary>& styles() {
    static const std::vector<AttributeDictionary> dictionaries = [] {
        const Color text = Color::rgb(0.1, 0.1, 0.1);
        std::vector<AttributeDictionary> list;
        list.push_back(
            {{AttributeName::font, Font::systemFont(15)}, {AttributeName::foregroundColor, text}});
        list.push_back({{AttributeName::font, Font::systemFont(15, FontWeight::bold)},
                        {AttributeName::foregroundColor, text}});
        list.push_back({{AttributeName::font, Font::monospacedSystemFont(14, FontWeight::regular)},
                        {AttributeName::foregroundColor, text},
                        {"QuillmereInlineBackground", Color::rgb(0.9, 0.9, 0.9)}});
        list.push_back({{AttributeName::font, Font::systemFont(15)},
                        {AttributeName::foregroundColor, Color::rgb(0, 0.3, 0.9)},
                        {AttributeName::link, std::string("https://example.com")}});
        list.push_back({{AttributeName::font, Font::systemFont(29, FontWeight::bold)},
                        {AttributeName::foregroundColor, text}});
        return list;
    }();
    return dictionaries;
}

// Lines of words, each line ending in "\n", up to `units` UTF-16 units.
std::u16string textOfUnits(std::size_t units) {
    static const std::u16string line = u"The quick brown fox jumps over the lazy dog, again "
                                       u"and again, line after line.\n";
    std::u16string text;
    text.reserve(units + line.size());
    while (text.size() < units)
        text += line;
    text.resize(units);
    return text;
}

// A storage of `units` units whose runs take the styles in turn, each `units / runs` long.
std::shared_ptr<TextStorage> makeStorage(std::size_t units, std::size_t runs) {
    const std::u16string text = textOfUnits(units);
    auto storage = std::make_shared<TextStorage>();
    const std::size_t runLength = units / runs;
    for (std::size_t i = 0; i < runs; ++i) {
        const std::size_t start = i * runLength;
        const std::size_t length = i + 1 == runs ? units - start : runLength;
        storage->append(std::u16string_view(text).substr(start, length),
                        styles()[i % styles().size()]);
    }
    return storage;
}

class CountingDelegate : public TextStorageDelegate {
public:
    void textStorageDidProcessEditing(TextStorage&, TextStorageEditActions, Range,
                                      std::int64_t) override {
        ++edits;
    }
    std::size_t edits = 0;
};

class CountingObserver : public TextStorageObserver {
public:
    void setTextStorage(TextStorage*) override {}
    void processEditing(TextStorage&, TextStorageEditActions, Range, std::int64_t,
                        Range invalidated) override {
        benchmark::DoNotOptimize(invalidated);
    }
};

struct InsertFixture {
    InsertFixture() : storage(makeStorage(storageBytes / 2, storageRuns())) {
        storage->setDelegate(delegate);
        storage->addObserver(std::make_shared<CountingObserver>());
        middle = storage->length() / 2;
    }
    // Inserts one character in the middle and takes it out again; returns the insert's time.
    double insertSeconds() {
        const auto start = std::chrono::steady_clock::now();
        storage->replaceCharacters(Range(middle, 0), u"x");
        const auto end = std::chrono::steady_clock::now();
        storage->deleteCharacters(Range(middle, 1));
        return std::chrono::duration<double>(end - start).count();
    }
    std::shared_ptr<TextStorage> storage;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::int64_t middle = 0;
};

struct MemmoveFixture {
    MemmoveFixture() : bytes(storageBytes + 2, 'a') {}
    double memmoveSeconds() {
        const auto start = std::chrono::steady_clock::now();
        std::memmove(bytes.data() + 2, bytes.data(), storageBytes);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(end - start).count();
    }
    std::vector<char> bytes;
};

void BM_InsertIntoStorage(benchmark::State& state) {
    InsertFixture fixture;
    if (fixture.storage->runs().count() != storageRuns())
        state.SkipWithError("wrong number of runs");
    for (auto _ : state)
        state.SetIterationTime(fixture.insertSeconds());
    reportRuns(state, storageRuns(), styledRunsPerKiUnits());
}

void BM_MemmoveText(benchmark::State& state) {
    MemmoveFixture fixture;
    for (auto _ : state)
        state.SetIterationTime(fixture.memmoveSeconds());
}

// Both, alternately, in one benchmark; "ratio" is insert time over memmove time.
void BM_InsertOverMemmove(benchmark::State& state) {
    InsertFixture insert;
    MemmoveFixture move;
    double insertTotal = 0, moveTotal = 0;
    for (auto _ : state) {
        insertTotal += insert.insertSeconds();
        moveTotal += move.memmoveSeconds();
        state.SetIterationTime(0); // the counters are the result
    }
    state.counters["ratio"] = insertTotal / moveTotal;
    reportRuns(state, storageRuns(), styledRunsPerKiUnits());
}

// Informational: restyling a few characters in the middle of that storage and back (what the
// editor's styler does on a keystroke), which splits and merges runs in the middle of the list.
void BM_SetAttributesInMiddle(benchmark::State& state) {
    InsertFixture fixture;
    const Range range(fixture.middle + 3, 5);
    const AttributeDictionary original = fixture.storage->attributes(range.location);
    const AttributeDictionary other = styles()[4].with("x", 1);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        fixture.storage->setAttributes(other, range);
        fixture.storage->setAttributes(original, range);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() / 2);
    }
}

// The pieces of a 1 MB text cut into as many runs as the renderer makes, with their styles.
struct Pieces {
    Pieces() {
        const std::u16string text = textOfUnits(builtBytes / 2);
        const std::size_t runs = builtRuns();
        const std::size_t runLength = text.size() / runs;
        for (std::size_t i = 0; i < runs; ++i) {
            const std::size_t start = i * runLength;
            const std::size_t length = i + 1 == runs ? text.size() - start : runLength;
            pieces.push_back(text.substr(start, length));
        }
    }
    std::vector<std::u16string> pieces;
};

std::size_t buildAttributedString(const Pieces& input) {
    MutableAttributedString text;
    for (std::size_t i = 0; i < input.pieces.size(); ++i)
        text.append(input.pieces[i], styles()[i % styles().size()]);
    return text.runs().count();
}

std::size_t buildBare(const Pieces& input) {
    std::u16string text;
    std::vector<std::pair<std::int64_t, AttributeDictionary>> runs;
    for (std::size_t i = 0; i < input.pieces.size(); ++i) {
        text += input.pieces[i];
        runs.emplace_back(static_cast<std::int64_t>(input.pieces[i].size()),
                          styles()[i % styles().size()]);
    }
    benchmark::DoNotOptimize(text.data());
    return runs.size();
}

void BM_BuildAttributedString(benchmark::State& state) {
    const Pieces input;
    for (auto _ : state)
        benchmark::DoNotOptimize(buildAttributedString(input));
}

void BM_BuildBareStringAndRuns(benchmark::State& state) {
    const Pieces input;
    for (auto _ : state)
        benchmark::DoNotOptimize(buildBare(input));
}

// Both, alternately, in one benchmark; "ratio" is attributed over bare.
void BM_BuildOverBare(benchmark::State& state) {
    const Pieces input;
    double built = 0, bare = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(buildAttributedString(input));
        auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(buildBare(input));
        auto end = std::chrono::steady_clock::now();
        built += std::chrono::duration<double>(middle - start).count();
        bare += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ratio"] = built / bare;
    reportRuns(state, builtRuns(), renderedRunsPerKiUnits());
}

} // namespace

BENCHMARK(BM_InsertIntoStorage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemmoveText)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertOverMemmove)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_SetAttributesInMiddle)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildAttributedString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildBareStringAndRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildOverBare)->Unit(benchmark::kMicrosecond);
