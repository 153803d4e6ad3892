// The editor's analysis and commands under random typing: a text from the input, then a series of
// commands and typed strings at random selections. After every step the snapshot is well formed,
// every command's edit fits the text and leaves the selection inside the new text, and the
// storage styled step by step (only what changed) carries exactly the attributes of the whole
// text styled afresh.

#include "core/editor/EditorStyler.hpp"
#include "core/editor/MarkdownEditing.hpp"
#include "core/editor/SyntaxSnapshot.hpp"
#include "core/render/Theme.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/text/TextStorage.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Range;
using quillmere::EditorStyler;
using quillmere::MarkdownEditing;
using quillmere::SyntaxSnapshot;

// Aborts so that the fuzzing engine records the input as a crash. Unlike assert(), it also works
// in builds that define NDEBUG.
void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "MarkdownEditorFuzzer: %s\n", what);
        std::abort();
    }
}

// An empty range at the very end counts as inside: location 5 with length 0 fits a text of length
// 5.
bool inside(Range range, std::int64_t length) {
    return range.location >= 0 && range.length >= 0 && range.max() <= length;
}

// Walks the segments with next as the place where the following one must start. For a length of 9,
// segments [0, 4) and [4, 9) pass, while a gap, an overlap or an empty segment fails. An empty
// text must have no segments at all. Tokens are only checked against the bounds of the text, not
// for their order.
void checkSnapshot(const SyntaxSnapshot& snapshot, std::int64_t length) {
    require(snapshot.utf16Length() == length, "the snapshot's length is not the text's");
    std::int64_t next = 0;
    for (const auto& segment : snapshot.segments()) {
        require(segment.range.location == next && segment.range.length > 0,
                "segments do not follow one another");
        require(segment.tokens.lower <= segment.tokens.upper &&
                    segment.tokens.upper <= snapshot.tokens().size(),
                "a segment's tokens lie outside the token list");
        next = segment.range.max();
    }
    require(next == length, "segments do not cover the text");
    for (const auto& token : snapshot.tokens())
        require(inside(token.range, length), "a token leaves the text");
}

// Uses the whole text styled afresh as the reference and compares it with the storage run by run.
// Only the attributes at each position matter; the two may divide their runs differently.
void checkStyledLikeWholeText(EditorStyler& styler, const platform::TextStorage& storage) {
    const platform::AttributedString whole = styler.styled(storage.string());
    require(whole.string() == storage.string(), "styling changed the text");
    for (std::int64_t i = 0; i < storage.length();) {
        Range stored, expected;
        const auto storedAttributes = storage.attributes(i, &stored);
        const auto expectedAttributes = whole.attributes(i, &expected);
        if (!(storedAttributes == expectedAttributes)) {
            std::string keys;
            // The first loop collects keys that are missing from the storage or have another
            // value, the second those that only the storage has.
            for (const auto& [key, value] : expectedAttributes)
                if (!(storedAttributes.get(key) == value))
                    keys += " " + key;
            for (const auto& [key, value] : storedAttributes)
                if (!expectedAttributes.contains(key))
                    keys += " " + key;
            std::fprintf(stderr, "at %lld of %lld, keys%s, in text:\n%s\n",
                         static_cast<long long>(i), static_cast<long long>(storage.length()),
                         keys.c_str(), platform::utf8FromUTF16(storage.string()).c_str());
            require(false, "step-by-step styling differs from styling the whole text");
        }
        // Moves to the nearer of the two run ends, since both sets of attributes are constant up
        // to there. With a stored run ending at 6 and an expected one at 4, the next comparison is
        // at 4.
        i = std::min(stored.max(), expected.max());
    }
}

// Strings typed over a selection: Markdown punctuation, line ends of every kind, and characters
// outside the Basic Multilingual Plane.
const std::u16string typed[] = {
    u"",     u"a",  u" ",     u"\n",     u"\r\n",       u"\r",     u"\t",      u"#",
    u"# ",   u"> ", u"- ",    u"* ",     u"1. ",        u"2) ",    u"- [ ] ",  u"- [x] ",
    u"*",    u"**", u"_",     u"~~",     u"`",          u"```\n",  u"~~~",     u"[",
    u"](x)", u"![", u"<div>", u"<!--",   u"-->",        u"|",      u"|---|\n", u"---\n",
    u"===",  u"\\", u"&amp;", u"\u00e9", u"\U0001F600", u"\u2028", u"\uFEFF",  u"---\na: b\n---\n",
};

const std::u16string_view markers[] = {u"**", u"*", u"~~", u"`"};

// A selection of the text: anywhere, of any length, so commands meet the middle of a line end or
// of a surrogate pair too.
Range selectionIn(FuzzedDataProvider& input, std::int64_t length) {
    // Bounding the extent by what is left after the location keeps the selection within the text.
    // When the drawn flag is true the extent is dropped, which leaves a bare insertion point.
    const auto location = input.ConsumeIntegralInRange<std::int64_t>(0, length);
    const auto extent = input.ConsumeIntegralInRange<std::int64_t>(0, length - location);
    return Range{location, input.ConsumeBool() ? 0 : extent};
}

// Picks one of eight operations. An empty result means that the command has nothing to change, and
// the caller then skips the step.
std::optional<MarkdownEditing::Edit> command(FuzzedDataProvider& input, std::u16string_view text,
                                             Range selection) {
    using Block = MarkdownEditing::Block;
    using IndentDirection = MarkdownEditing::IndentDirection;
    switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return MarkdownEditing::newline(text, selection, Block::text);
    case 1:
        return MarkdownEditing::newline(text, selection, Block::code);
    case 2:
        return MarkdownEditing::indent(text, selection, IndentDirection::indent);
    case 3:
        return MarkdownEditing::indent(text, selection, IndentDirection::outdent);
    case 4:
        return MarkdownEditing::toggleWrap(text, selection,
                                           markers[input.ConsumeIntegralInRange(0, 3)]);
    case 5:
        return MarkdownEditing::insertLink(text, selection);
    case 6:
        // The range goes past both ends of Markdown's heading levels 1 to 6, so levels without a
        // heading of their own are tried too.
        return MarkdownEditing::setHeading(input.ConsumeIntegralInRange(-1, 7), text, selection);
    default: // typing over the selection
        // The insertion point goes to the start of the typed text rather than its end; that
        // position exists in the new text whatever was typed.
        return MarkdownEditing::Edit{
            selection, typed[input.ConsumeIntegralInRange<std::size_t>(0, std::size(typed) - 1)],
            Range{selection.location, 0}};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::u16string initial = platform::utf16FromUTF8(input.ConsumeRandomLengthString(size));

    // QM_FUZZ_TRACE=1 prints every step, for reading a finding.
    static const bool trace = std::getenv("QM_FUZZ_TRACE") != nullptr;
    EditorStyler styler(quillmere::Theme::standard());
    platform::TextStorage storage(initial, styler.baseAttributes());
    SyntaxSnapshot first(initial);
    checkSnapshot(first, storage.length());
    // The returned segments describe what is now styled and are handed back on the next call. The
    // first call has neither earlier segments nor an edited range.
    std::vector<EditorStyler::Segment> applied =
        styler.apply(std::move(first), storage, {}, std::nullopt);
    checkStyledLikeWholeText(styler, storage);

    // The cap bounds the cost of one input. A step whose command yields no edit still counts
    // towards it.
    for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step) {
        // A copy from before the edit: the command reads it, and the trace prints it as the old
        // text.
        const std::u16string text = storage.string();
        const auto length = static_cast<std::int64_t>(text.size());
        const Range selection = selectionIn(input, length);
        const auto edit = command(input, text, selection);
        if (!edit)
            continue;
        require(inside(edit->range, length), "an edit reaches outside the text");
        // Replacing 3 units of a text of 10 by 5 gives 12, and the new selection is measured
        // against that length.
        const std::int64_t newLength =
            length - edit->range.length + static_cast<std::int64_t>(edit->replacement.size());
        require(inside(edit->selection, newLength), "the selection leaves the edited text");

        if (trace)
            std::fprintf(stderr, "step %d: replace [%lld, +%lld) of \"%s\" by \"%s\"\n", step,
                         static_cast<long long>(edit->range.location),
                         static_cast<long long>(edit->range.length),
                         platform::utf8FromUTF16(text).c_str(),
                         platform::utf8FromUTF16(edit->replacement).c_str());
        storage.replaceCharacters(edit->range, edit->replacement);
        // Taken after the replacement, so it describes the new text, and checked before it is
        // moved into apply().
        SyntaxSnapshot snapshot(storage.string());
        checkSnapshot(snapshot, storage.length());
        // The edited range is given in the new text's coordinates: replacing [4, 7) by 5 units
        // gives location 4 and length 5, and a pure deletion gives length 0.
        const Range edited{edit->range.location,
                           static_cast<std::int64_t>(edit->replacement.size())};
        applied = styler.apply(std::move(snapshot), storage, applied, edited);
        checkStyledLikeWholeText(styler, storage);
    }
    return 0;
}
