// Each editing command on one line of a 1 KB and of a 10 MB text: the commands read only the
// lines around the selection, so both sizes should cost the same. The BM_<command> cases time
// one size each; commandRatio/<command> runs both sizes in turn in one loop and reports the
// "ratio" of the 10 MB text's time over the 1 KB text's.
#include "core/editor/MarkdownEditing.hpp"

#include "support/SideBySide.hpp"

#include <benchmark/benchmark.h>

#include <string>

using platform::Range;
using quillmere::MarkdownEditing;

namespace {

// Repeats a small Markdown fragment up to `units` UTF-16 units.
std::u16string textOfSize(std::size_t units) {
    static const std::u16string fragment = u"# Heading\n\nSome *text* with `code` and a "
                                           u"[link](http://x.org).\n\n- item one\n- [ ] task\n"
                                           u"> quoted line\n\n    code line\n\n";
    std::u16string text;
    text.reserve(units + fragment.size());
    while (text.size() < units)
        text += fragment;
    return text;
}

// The caret at the end of the line "- item one" nearest the middle of the text.
Range caretInMiddle(const std::u16string& text) {
    const auto item = text.find(u"- item one", text.size() / 2);
    return Range{static_cast<std::int64_t>(item + 10), 0};
}

// Selection of the word "item" on that line.
Range wordInMiddle(const std::u16string& text) {
    return Range{caretInMiddle(text).location - 8, 4};
}

// Where a command acts, found once before timing.
struct Place {
    Range caret; // end of a list item line
    Range word;  // a word on that line
    Range code;  // end of an indented code line
};

// A text and the places where the commands act in it.
struct Case {
    explicit Case(std::size_t units) : text(textOfSize(units)) {
        const auto code = text.find(u"    code line", text.size() / 2);
        place = Place{caretInMiddle(text), wordInMiddle(text),
                      Range{static_cast<std::int64_t>(code + 13), 0}};
    }
    std::u16string text;
    Place place;
};

template <typename Command> void runCommand(benchmark::State& state, Command command) {
    const Case c(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(command(c.text, c.place));
}

auto newlineCommand(const std::u16string& text, const Place& place) {
    return MarkdownEditing::newline(text, place.caret, MarkdownEditing::Block::text);
}
void BM_Newline(benchmark::State& state) { runCommand(state, newlineCommand); }

auto newlineInCodeCommand(const std::u16string& text, const Place& place) {
    return MarkdownEditing::newline(text, place.code, MarkdownEditing::Block::code);
}
void BM_NewlineInCode(benchmark::State& state) { runCommand(state, newlineInCodeCommand); }

auto indentCommand(const std::u16string& text, const Place& place) {
    return MarkdownEditing::indent(text, place.caret, MarkdownEditing::IndentDirection::indent);
}
void BM_Indent(benchmark::State& state) { runCommand(state, indentCommand); }

auto outdentCommand(const std::u16string& text, const Place& place) {
    return MarkdownEditing::indent(text, place.word, MarkdownEditing::IndentDirection::outdent);
}
void BM_Outdent(benchmark::State& state) { runCommand(state, outdentCommand); }

auto toggleWrapCommand(const std::u16string& text, const Place& place) {
    return MarkdownEditing::toggleWrap(text, place.word, u"**");
}
void BM_ToggleWrap(benchmark::State& state) { runCommand(state, toggleWrapCommand); }

auto insertLinkCommand(const std::u16string& text, const Place& place) {
    return MarkdownEditing::insertLink(text, place.word);
}
void BM_InsertLink(benchmark::State& state) { runCommand(state, insertLinkCommand); }

auto setHeadingCommand(const std::u16string& text, const Place& place) {
    return MarkdownEditing::setHeading(2, text, place.caret);
}
void BM_SetHeading(benchmark::State& state) { runCommand(state, setHeadingCommand); }

constexpr std::int64_t small = 1 << 10;
constexpr std::int64_t large = 10 << 20;

// The command in the 10 MB text beside the 1 KB text. Each timed part runs the command 64 times,
// so that the clock's own cost is small beside it.
template <typename Command> void commandRatio(benchmark::State& state, Command command) {
    const Case smallCase(small);
    const Case largeCase(large);
    const auto timeOn = [&](const Case& c) {
        return quillmere::bench::timedBySteadyClock([&] {
            for (int i = 0; i < 64; ++i)
                benchmark::DoNotOptimize(command(c.text, c.place));
        });
    };
    quillmere::bench::runSideBySide(
        state, [&] { return timeOn(largeCase); }, [&] { return timeOn(smallCase); },
        "large_us_per_64", "small_us_per_64");
}

} // namespace

BENCHMARK(BM_Newline)->Arg(small)->Arg(large);
BENCHMARK(BM_NewlineInCode)->Arg(small)->Arg(large);
BENCHMARK(BM_Indent)->Arg(small)->Arg(large);
BENCHMARK(BM_Outdent)->Arg(small)->Arg(large);
BENCHMARK(BM_ToggleWrap)->Arg(small)->Arg(large);
BENCHMARK(BM_InsertLink)->Arg(small)->Arg(large);
BENCHMARK(BM_SetHeading)->Arg(small)->Arg(large);
BENCHMARK_CAPTURE(commandRatio, Newline, newlineCommand)->UseManualTime();
BENCHMARK_CAPTURE(commandRatio, NewlineInCode, newlineInCodeCommand)->UseManualTime();
BENCHMARK_CAPTURE(commandRatio, Indent, indentCommand)->UseManualTime();
BENCHMARK_CAPTURE(commandRatio, Outdent, outdentCommand)->UseManualTime();
BENCHMARK_CAPTURE(commandRatio, ToggleWrap, toggleWrapCommand)->UseManualTime();
BENCHMARK_CAPTURE(commandRatio, InsertLink, insertLinkCommand)->UseManualTime();
BENCHMARK_CAPTURE(commandRatio, SetHeading, setHeadingCommand)->UseManualTime();
