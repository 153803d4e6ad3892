// The editor's road after a one-character edit in the middle of a text: parse, snapshot and the
// styler's apply. Two ratios, each timed side by side in one loop (both sides in every
// iteration, taking turns at going first), so that the load of the machine falls on both alike:
//   BM_ParseSnapshotApplyOverParse: the analysis and styling of a keystroke in a 12000-unit text
//     over the parse alone; should be at most 2;
//   BM_ApplyLargeOverSmall: the main thread's share of a keystroke (apply) in a 1 MB text over
//     the same in a 12000-unit text; should be at most 2.
// The other cases time one side alone, for reading the sides' own costs. BM_ApplyAfterLongEdit/
// 12000 shows how much of the difference between BM_Apply/1048576 and BM_Apply/12000 is apply's
// own: apply runs the same instructions at both sizes, but the untimed steps before it differ.
// In the 1 MB text they copy a snapshot of megabytes and edit a storage that moves a megabyte of
// text and every run after the edit, which pushes the styler's code and data out of the core's
// caches, where the same steps in 12000 units leave them warm. This case times the 12000-unit
// apply after those steps are also taken on another, 1 MB, text. Side by side, each apply follows
// its own text's steps, as in the editor, so BM_ApplyLargeOverSmall includes that cache effect; on
// a machine whose other work also evicts the caches, it moves more than the parse ratio does.
// Texts come from the shared corpus generator; the edit is made in the same paragraph in both
// sizes, so that the two sizes style the same thing and differ only in how much text and how many
// segments lie around it. Every case alternates between inserting one letter
// and deleting it again, so the text stays the same from iteration to iteration; only the timed
// region is counted (manual time).
#include "support/CorpusGenerator.hpp"
#include "support/SideBySide.hpp"

#include "core/document/ParsedMarkdown.hpp"
#include "core/editor/EditorStyler.hpp"
#include "core/editor/SyntaxSnapshot.hpp"
#include "core/render/Theme.hpp"
#include "platform/text/TextStorage.hpp"

#include <benchmark/benchmark.h>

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

// Makes the next edit, then parses the text; returns the time of the parse.
double parseAfterEdit(Editing& editing, std::size_t step) {
    editing.edit(step);
    return quillmere::bench::timedBySteadyClock([&] {
        ParsedMarkdown parsed(editing.storage.string());
        benchmark::DoNotOptimize(parsed);
    });
}

// Makes the next edit, then parses, makes the snapshot and applies it; returns their time.
double styleAfterEdit(Editing& editing, std::size_t step) {
    const Range changed = editing.edit(step);
    return quillmere::bench::timedBySteadyClock([&] {
        SyntaxSnapshot snapshot(ParsedMarkdown(editing.storage.string()));
        editing.applied =
            editing.styler.apply(std::move(snapshot), editing.storage, editing.applied, changed);
    });
}

void BM_Parse(benchmark::State& state) {
    Editing editing(documentOfSize(static_cast<std::size_t>(state.range(0))));
    std::size_t step = 0;
    for (auto _ : state)
        state.SetIterationTime(parseAfterEdit(editing, step++));
}

void BM_ParseSnapshotApply(benchmark::State& state) {
    Editing editing(documentOfSize(static_cast<std::size_t>(state.range(0))));
    std::size_t step = 0;
    for (auto _ : state)
        state.SetIterationTime(styleAfterEdit(editing, step++));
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

// Apply after each edit of a text, given a copy of the snapshot of the edited text as the editor
// hands over each new snapshot. `other`, when given, is another text whose snapshot is copied and
// whose storage is edited before each step, untimed.
struct ApplySteps {
    explicit ApplySteps(std::size_t units, Editing* other = nullptr)
        : editing(documentOfSize(units)), snapshots(editing), other(other) {
        if (other)
            otherSnapshots.emplace(*other);
    }

    // Makes the next edit and returns the time of apply alone.
    double next() {
        if (other) {
            const SyntaxSnapshot copied = otherSnapshots->after(step);
            benchmark::DoNotOptimize(copied);
            other->edit(step);
        }
        SyntaxSnapshot snapshot = snapshots.after(step);
        const Range changed = editing.edit(step++);
        return quillmere::bench::timedBySteadyClock([&] {
            editing.applied = editing.styler.apply(std::move(snapshot), editing.storage,
                                                   editing.applied, changed);
        });
    }

    Editing editing;
    const Snapshots snapshots;
    Editing* other;
    std::optional<Snapshots> otherSnapshots;
    std::size_t step = 0;
};

void BM_Apply(benchmark::State& state) {
    ApplySteps steps(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(steps.next());
}

void BM_ApplyAfterLongEdit(benchmark::State& state) {
    Editing other(documentOfSize(1 << 20));
    ApplySteps steps(static_cast<std::size_t>(state.range(0)), &other);
    for (auto _ : state)
        state.SetIterationTime(steps.next());
}

void BM_ParseSnapshotApplyOverParse(benchmark::State& state) {
    const auto units = static_cast<std::size_t>(state.range(0));
    Editing styled(documentOfSize(units));
    Editing parsed(documentOfSize(units));
    std::size_t styledStep = 0;
    std::size_t parsedStep = 0;
    quillmere::bench::runSideBySide(
        state, [&] { return styleAfterEdit(styled, styledStep++); },
        [&] { return parseAfterEdit(parsed, parsedStep++); }, "parse_snapshot_apply_us",
        "parse_us");
}

void BM_ApplyLargeOverSmall(benchmark::State& state) {
    ApplySteps large(1 << 20);
    ApplySteps small(static_cast<std::size_t>(state.range(0)));
    quillmere::bench::runSideBySide(
        state, [&] { return large.next(); }, [&] { return small.next(); }, "apply_1MB_us",
        "apply_small_us");
}

} // namespace

BENCHMARK(BM_Parse)->Arg(12000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSnapshotApply)->Arg(12000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Apply)->Arg(12000)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyAfterLongEdit)->Arg(12000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSnapshotApplyOverParse)
    ->Arg(12000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyLargeOverSmall)->Arg(12000)->UseManualTime()->Unit(benchmark::kMicrosecond);
