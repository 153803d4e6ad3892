// The editor's road after a one-character edit in the middle of a text: parse, snapshot and the
// styler's apply. Compare in one run:
//   BM_ParseSnapshotApply/12000 against BM_Parse/12000: the analysis and styling of a keystroke
//     should cost at most twice the parse alone;
//   BM_Apply/1048576 against BM_Apply/12000: the main thread's share of a keystroke (apply) in
//     a 1 MB text should cost at most twice what it costs in a 12000-unit text.
// BM_ApplyAfterLongEdit/12000 shows how much of that difference is apply's own: apply runs the
// same instructions at both sizes, but the untimed steps before it differ. In the 1 MB text they
// copy a snapshot of megabytes and edit a storage that moves a megabyte of text and every run
// after the edit, which pushes the styler's code and data out of the core's caches, where the
// same steps in 12000 units leave them warm. This case times the 12000-unit apply after those
// steps are also taken on another, 1 MB, text.
// Texts come from the shared corpus generator; the edit is made in the same paragraph in both
// sizes, so that the two sizes style the same thing and differ only in how much text and how many
// segments lie around it. Every case alternates between inserting one letter
// and deleting it again, so the text stays the same from iteration to iteration; only the timed
// region is counted (manual time).
#include "support/CorpusGenerator.hpp"

#include "core/document/ParsedMarkdown.hpp"
#include "core/editor/EditorStyler.hpp"
#include "core/editor/SyntaxSnapshot.hpp"
#include "core/render/Theme.hpp"
#include "platform/text/TextStorage.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using platform::Range;
using quillmere::EditorStyler;
using quillmere::ParsedMarkdown;
using quillmere::SyntaxSnapshot;

namespace {

using Clock = std::chrono::steady_clock;

// Between two letters of the first word of a paragraph at or after the middle of the text.
std::int64_t middleOfParagraph(const std::u16string& text) {
    auto found = text.find(u"\n\nThe ", text.size() / 2);
    // A line under the sentence would make it a setext heading; take the next one then.
    while (found != std::u16string::npos) {
        const auto lineEnd = text.find(u'\n', found + 2);
        if (lineEnd == std::u16string::npos || (text.compare(lineEnd + 1, 3, u"===") != 0 &&
                                                text.compare(lineEnd + 1, 3, u"---") != 0))
            break;
        found = text.find(u"\n\nThe ", lineEnd);
    }
    return static_cast<std::int64_t>(found + 4);
}

// A text and the place of the edit in it.
struct Document {
    std::u16string text;
    std::int64_t place;
};

// The generator's text of `units` UTF-16 units with the edit in a paragraph in its middle. A
// longer text is the 12000-unit one with other generated text of equal size before and after it,
// so that the edit stays in the same paragraph, near the middle of the whole.
Document documentOfSize(std::size_t units) {
    using quillmere::bench::corpusSeed;
    using quillmere::bench::generateMarkdownCorpusUTF16;
    constexpr std::size_t baseUnits = 12000;
    std::u16string base = generateMarkdownCorpusUTF16(baseUnits);
    const std::int64_t place = middleOfParagraph(base);
    if (units <= baseUnits)
        return {std::move(base), place};
    const std::size_t padding = (units - base.size()) / 2;
    std::u16string text = generateMarkdownCorpusUTF16(padding, corpusSeed + 1);
    const auto before = static_cast<std::int64_t>(text.size());
    text += base;
    text += generateMarkdownCorpusUTF16(padding, corpusSeed + 2);
    return {std::move(text), before + place};
}

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// A styled storage and the two texts of the edit: without and with the letter.
struct Editing {
    explicit Editing(Document document)
        : styler(quillmere::Theme::standard()), original(std::move(document.text)),
          place(document.place), storage(original, styler.baseAttributes()) {
        edited = original;
        edited.insert(static_cast<std::size_t>(place), 1, u'x');
        applied = styler.apply(SyntaxSnapshot(original), storage, {}, std::nullopt);
    }

    // Makes the edit (odd steps insert the letter, even steps delete it) and returns the range
    // of the text that changed.
    Range edit(std::size_t step) {
        if (step % 2 == 0) {
            storage.replaceCharacters(Range{place, 0}, u"x");
            return Range{place, 1};
        }
        storage.replaceCharacters(Range{place, 1}, u"");
        return Range{place, 0};
    }

    EditorStyler styler;
    std::u16string original;
    std::u16string edited;
    std::int64_t place;
    platform::TextStorage storage;
    std::vector<EditorStyler::Segment> applied;
};

void BM_Parse(benchmark::State& state) {
    Editing editing(documentOfSize(static_cast<std::size_t>(state.range(0))));
    std::size_t step = 0;
    for (auto _ : state) {
        editing.edit(step++);
        const auto start = Clock::now();
        ParsedMarkdown parsed(editing.storage.string());
        benchmark::DoNotOptimize(parsed);
        state.SetIterationTime(seconds(Clock::now() - start));
    }
}

void BM_ParseSnapshotApply(benchmark::State& state) {
    Editing editing(documentOfSize(static_cast<std::size_t>(state.range(0))));
    std::size_t step = 0;
    for (auto _ : state) {
        const Range changed = editing.edit(step++);
        const auto start = Clock::now();
        SyntaxSnapshot snapshot(ParsedMarkdown(editing.storage.string()));
        editing.applied =
            editing.styler.apply(std::move(snapshot), editing.storage, editing.applied, changed);
        state.SetIterationTime(seconds(Clock::now() - start));
    }
}

// A text's snapshots without and with the letter, made once: each step hands apply a copy to
// take over, as the editor hands over each new snapshot.
struct Snapshots {
    explicit Snapshots(const Editing& editing)
        : withoutLetter(editing.original), withLetter(editing.edited) {}

    // A copy of the snapshot of the text after edit(step).
    SyntaxSnapshot after(std::size_t step) const {
        return step % 2 == 0 ? withLetter : withoutLetter;
    }

    SyntaxSnapshot withoutLetter;
    SyntaxSnapshot withLetter;
};

// Only apply is timed. `other`, when given, is another text whose snapshot is copied and whose
// storage is edited before each step, untimed.
void timeApply(benchmark::State& state, Editing* other) {
    Editing editing(documentOfSize(static_cast<std::size_t>(state.range(0))));
    const Snapshots snapshots(editing);
    std::optional<Snapshots> otherSnapshots;
    if (other)
        otherSnapshots.emplace(*other);
    std::size_t step = 0;
    for (auto _ : state) {
        if (other) {
            const SyntaxSnapshot copied = otherSnapshots->after(step);
            benchmark::DoNotOptimize(copied);
            other->edit(step);
        }
        SyntaxSnapshot snapshot = snapshots.after(step);
        const Range changed = editing.edit(step++);
        const auto start = Clock::now();
        editing.applied =
            editing.styler.apply(std::move(snapshot), editing.storage, editing.applied, changed);
        state.SetIterationTime(seconds(Clock::now() - start));
    }
}

void BM_Apply(benchmark::State& state) { timeApply(state, nullptr); }

void BM_ApplyAfterLongEdit(benchmark::State& state) {
    Editing other(documentOfSize(1 << 20));
    timeApply(state, &other);
}

} // namespace

BENCHMARK(BM_Parse)->Arg(12000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSnapshotApply)->Arg(12000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Apply)->Arg(12000)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyAfterLongEdit)->Arg(12000)->UseManualTime()->Unit(benchmark::kMicrosecond);
