// Each editing command on one line of a 1 KB and of a 10 MB text: the commands read only the
// lines around the selection, so both sizes should cost the same.
#include "core/editor/MarkdownEditing.hpp"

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

template <typename Command> void runCommand(benchmark::State& state, Command command) {
    const std::u16string text = textOfSize(static_cast<std::size_t>(state.range(0)));
    const auto code = text.find(u"    code line", text.size() / 2);
    const Place place{caretInMiddle(text), wordInMiddle(text),
                      Range{static_cast<std::int64_t>(code + 13), 0}};
    for (auto _ : state)
        benchmark::DoNotOptimize(command(text, place));
}

void BM_Newline(benchmark::State& state) {
    runCommand(state, [](const std::u16string& text, const Place& place) {
        return MarkdownEditing::newline(text, place.caret, MarkdownEditing::Block::text);
    });
}

void BM_NewlineInCode(benchmark::State& state) {
    runCommand(state, [](const std::u16string& text, const Place& place) {
        return MarkdownEditing::newline(text, place.code, MarkdownEditing::Block::code);
    });
}

void BM_Indent(benchmark::State& state) {
    runCommand(state, [](const std::u16string& text, const Place& place) {
        return MarkdownEditing::indent(text, place.caret, MarkdownEditing::IndentDirection::indent);
    });
}

void BM_Outdent(benchmark::State& state) {
    runCommand(state, [](const std::u16string& text, const Place& place) {
        return MarkdownEditing::indent(text, place.word, MarkdownEditing::IndentDirection::outdent);
    });
}

void BM_ToggleWrap(benchmark::State& state) {
    runCommand(state, [](const std::u16string& text, const Place& place) {
        return MarkdownEditing::toggleWrap(text, place.word, u"**");
    });
}

void BM_InsertLink(benchmark::State& state) {
    runCommand(state, [](const std::u16string& text, const Place& place) {
        return MarkdownEditing::insertLink(text, place.word);
    });
}

void BM_SetHeading(benchmark::State& state) {
    runCommand(state, [](const std::u16string& text, const Place& place) {
        return MarkdownEditing::setHeading(2, text, place.caret);
    });
}

constexpr std::int64_t small = 1 << 10;
constexpr std::int64_t large = 10 << 20;

} // namespace

BENCHMARK(BM_Newline)->Arg(small)->Arg(large);
BENCHMARK(BM_NewlineInCode)->Arg(small)->Arg(large);
BENCHMARK(BM_Indent)->Arg(small)->Arg(large);
BENCHMARK(BM_Outdent)->Arg(small)->Arg(large);
BENCHMARK(BM_ToggleWrap)->Arg(small)->Arg(large);
BENCHMARK(BM_InsertLink)->Arg(small)->Arg(large);
BENCHMARK(BM_SetHeading)->Arg(small)->Arg(large);
