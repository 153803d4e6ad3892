#include "core/document/FrontMatter.hpp"

#include "platform/foundation/TextLines.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace quillmere {
namespace {

constexpr std::array<std::u16string_view, 1> openers{u"---"};
constexpr std::array<std::u16string_view, 2> closers{u"---", u"..."};

// UTF-16 length of the terminator that starts at `at` (a terminator unit): 2 for CR LF, else 1.
std::size_t terminatorLength(std::u16string_view text, std::size_t at) {
    return text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
}

UChar32 scalarAt(std::u16string_view text, std::size_t at) {
    UChar32 c;
    U16_GET(text.data(), 0, at, text.size(), c);
    return c;
}

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using BreakIteratorHandle = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// Whether every grapheme cluster of the line starts with a white-space scalar. Needs the
// cluster boundaries only when a non-white scalar follows white space (a combining mark on
// a space, say); every other line is decided by its scalars alone.
bool isBlank(std::u16string_view line) {
    std::size_t firstNonWhite = 0;
    while (firstNonWhite < line.size() && u_isUWhiteSpace(scalarAt(line, firstNonWhite)))
        firstNonWhite += U16_LENGTH(scalarAt(line, firstNonWhite));
    if (firstNonWhite >= line.size())
        return true;
    if (firstNonWhite == 0 || line.size() > static_cast<std::size_t>(INT32_MAX))
        return false;

    UErrorCode status = U_ZERO_ERROR;
    BreakIteratorHandle clusters(
        ubrk_open(UBRK_CHARACTER, "", line.data(), static_cast<int32_t>(line.size()), &status));
    if (U_FAILURE(status))
        return false;
    for (int32_t start = ubrk_first(clusters.get());
         start != UBRK_DONE && static_cast<std::size_t>(start) < line.size();
         start = ubrk_next(clusters.get())) {
        if (!u_isUWhiteSpace(scalarAt(line, static_cast<std::size_t>(start))))
            return false;
    }
    return true;
}

} // namespace

FrontMatter::Line FrontMatter::frontMatterLine(std::size_t from, std::u16string_view text) {
    from = std::min(from, text.size());
    // Line terminators are user-perceived characters whose first scalar is a newline character
    // (VT and FF included). They are all grapheme controls, so a cluster boundary falls before and
    // after each of them, except that CR LF is one cluster: looking at code units finds exactly
    // the same terminators.
    std::size_t end = from;
    while (end < text.size() && !platform::isNewlineCharacter(text[end]))
        ++end;
    const std::size_t next = end < text.size() ? end + terminatorLength(text, end) : end;
    return {text.substr(from, end - from), next};
}

bool FrontMatter::isFrontMatterDelimiter(std::u16string_view line,
                                         std::span<const std::u16string_view> delimiters) {
    while (!line.empty() && (line.back() == u' ' || line.back() == u'\t'))
        line.remove_suffix(1);
    for (std::u16string_view delimiter : delimiters) {
        if (line == delimiter)
            return true;
    }
    return false;
}

std::optional<FrontMatter::Detection> FrontMatter::detect(std::u16string_view text) {
    const Line opening = frontMatterLine(0, text);
    if (!isFrontMatterDelimiter(opening.text, openers) || opening.next >= text.size())
        return std::nullopt;

    const std::size_t yamlStart = opening.next;
    if (isBlank(frontMatterLine(yamlStart, text).text))
        return std::nullopt;

    // The second line itself may close the block, which then holds no lines at all.
    std::size_t lineStart = yamlStart;
    for (;;) {
        const Line line = frontMatterLine(lineStart, text);
        if (isFrontMatterDelimiter(line.text, closers)) {
            std::u16string_view yaml = text.substr(yamlStart, lineStart - yamlStart);
            if (!yaml.empty()) {
                // The terminator of the line before the closing line, CR LF as one.
                const bool endsWithCRLF = yaml.size() >= 2 && yaml.ends_with(u"\r\n");
                yaml.remove_suffix(endsWithCRLF ? 2 : 1);
            }
            return Detection{
                FrontMatter(std::u16string(yaml), static_cast<std::int64_t>(line.next)), line.next};
        }
        if (line.next >= text.size())
            return std::nullopt;
        lineStart = line.next;
    }
}

} // namespace quillmere
