#include "core/editor/MarkdownEditing.hpp"

#include <algorithm>

namespace quillmere {

namespace {

using Range = platform::Range;
using Edit = MarkdownEditing::Edit;

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }
bool isDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
bool isLeadUnit(char16_t unit) { return isBlank(unit) || unit == u'>'; }
bool isBullet(char16_t unit) { return unit == u'-' || unit == u'+' || unit == u'*'; }

std::u16string_view slice(std::u16string_view text, Range range) {
    return text.substr(static_cast<std::size_t>(range.location),
                       static_cast<std::size_t>(range.length));
}

bool isHighSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
bool isLowSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

// Whether a position between these two units would cut one character in two: a surrogate pair or
// a CR LF, which the text system treats as one line break.
bool isInsideCharacter(char16_t before, char16_t after) {
    return (isHighSurrogate(before) && isLowSurrogate(after)) ||
           (before == u'\r' && after == u'\n');
}

// A selection over whole characters: the start moves back and the end forwards out of a
// surrogate pair or a CR LF, and a caret moves back. `unitAt(i)` reads unit i of a text of
// `size` units.
template <typename UnitAt>
Range wholeCharacters(std::int64_t size, Range selection, UnitAt&& unitAt) {
    const auto cuts = [&](std::int64_t position) {
        return position > 0 && position < size &&
               isInsideCharacter(unitAt(position - 1), unitAt(position));
    };
    std::int64_t location = std::clamp<std::int64_t>(selection.location, 0, size);
    std::int64_t end = std::clamp<std::int64_t>(
        location + std::max<std::int64_t>(selection.length, 0), location, size);
    const bool isCaret = end == location;
    if (cuts(location))
        --location;
    if (isCaret)
        end = location;
    else if (cuts(end))
        ++end;
    return {location, end - location};
}

// The selection moved into the text and onto whole characters, so that a stale selection cannot
// read out of bounds and no command inserts markers into the middle of a character.
Range clampedSelection(std::u16string_view text, Range selection) {
    return wholeCharacters(static_cast<std::int64_t>(text.size()), selection,
                           [text](std::int64_t i) { return text[static_cast<std::size_t>(i)]; });
}

// The edit with its selection on whole characters of the changed text. A command that removes
// units can join what it leaves on either side: a lone CR before a line whose spaces or markers
// go away meets the LF after them and becomes one CR LF, and the computed caret would then sit
// between the two.
Edit onWholeCharacters(std::u16string_view text, Edit edit) {
    const std::int64_t start = edit.range.location;
    const auto inserted = static_cast<std::int64_t>(edit.replacement.size());
    const std::int64_t size = static_cast<std::int64_t>(text.size()) - edit.range.length + inserted;
    edit.selection = wholeCharacters(size, edit.selection, [&](std::int64_t i) {
        if (i < start)
            return text[static_cast<std::size_t>(i)];
        if (i < start + inserted)
            return edit.replacement[static_cast<std::size_t>(i - start)];
        return text[static_cast<std::size_t>(i - inserted + edit.range.length)];
    });
    return edit;
}

std::optional<Edit> onWholeCharacters(std::u16string_view text, std::optional<Edit> edit) {
    if (!edit)
        return edit;
    return onWholeCharacters(text, std::move(*edit));
}

// The line of a position: its start and its content (the line without the CR and LF units at its
// end; other terminators stay part of the content).
struct Line {
    std::int64_t start;
    std::u16string_view content;
};

Line lineAt(std::u16string_view text, std::int64_t position) {
    const Range line = platform::lineRange(text, Range{position, 0});
    std::u16string_view content = slice(text, line);
    while (!content.empty() && (content.back() == u'\r' || content.back() == u'\n'))
        content.remove_suffix(1);
    return {line.location, content};
}

std::int64_t length(std::u16string_view text) { return static_cast<std::int64_t>(text.size()); }

// Replaces the content of a line with nothing and leaves the caret at the line's start: ends a
// list or a quote without a line break.
Edit eraseContent(const Line& line) {
    return Edit{Range{line.start, length(line.content)}, u"", Range{line.start, 0}};
}

std::u16string decimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The text that starts the next line after a line with prefix p.
std::u16string continuation(const MarkdownEditing::ListPrefix& p, std::u16string_view lineBreak) {
    std::u16string result(lineBreak);
    result += p.lead;
    if (p.bullet) {
        result += *p.bullet + u" ";
    } else if (p.number) {
        result += decimal(*p.number + 1);
        result += *p.delimiter;
        result += u' ';
    } else if (p.lead.find(u'>') != std::u16string::npos && p.lead.back() != u' ') {
        result += u' ';
    }
    if (p.task)
        result += u"[ ] ";
    return result;
}

std::optional<Edit> newlineInCode(const Line& line, std::int64_t column, Range selection,
                                  std::u16string_view lineBreak) {
    std::size_t indentLength = 0;
    while (indentLength < line.content.size() && isBlank(line.content[indentLength]))
        ++indentLength;
    if (indentLength == 0 || column < static_cast<std::int64_t>(indentLength))
        return std::nullopt;
    std::u16string replacement(lineBreak);
    replacement += line.content.substr(0, indentLength);
    return Edit{selection, replacement, Range{selection.location + length(replacement), 0}};
}

// Run of `unit` at most 3 long, read forwards from `from` or backwards from `from` (inclusive).
enum class Direction { forwards, backwards };
int runLength(std::u16string_view text, std::int64_t from, char16_t unit, Direction direction) {
    int count = 0;
    const std::int64_t step = direction == Direction::forwards ? 1 : -1;
    for (std::int64_t i = from; count < 3 && i >= 0 && i < length(text) && text[i] == unit;
         i += step)
        ++count;
    return count;
}

} // namespace

MarkdownEditing::ListPrefix MarkdownEditing::parseListPrefix(std::u16string_view line) {
    const auto n = line.size();
    ListPrefix prefix;
    std::size_t i = 0;
    while (i < n && isLeadUnit(line[i]))
        ++i;
    prefix.lead = std::u16string(line.substr(0, i));
    prefix.length = static_cast<std::int64_t>(i);

    std::size_t markerEnd = 0;
    if (i < n && isBullet(line[i])) {
        markerEnd = i + 1;
        prefix.bullet = std::u16string(1, line[i]);
    } else {
        // At most nine digits, so the value always fits and the next number cannot overflow.
        std::size_t k = 0;
        while (i + k < n && k <= 8 && isDigit(line[i + k]))
            ++k;
        if (i + k >= n || k == 0 || (line[i + k] != u'.' && line[i + k] != u')'))
            return prefix;
        std::int64_t value = 0;
        for (std::size_t d = 0; d < k; ++d)
            value = value * 10 + (line[i + d] - u'0');
        prefix.number = value;
        prefix.delimiter = line[i + k];
        markerEnd = i + k + 1;
    }
    if (markerEnd < n && !isBlank(line[markerEnd])) {
        prefix.bullet.reset();
        prefix.number.reset();
        prefix.delimiter.reset();
        return prefix;
    }

    std::size_t j = markerEnd;
    while (j < n && isBlank(line[j]))
        ++j;
    const bool hasBox = j + 2 < n && line[j] == u'[' && line[j + 2] == u']' &&
                        (line[j + 1] == u' ' || line[j + 1] == u'x' || line[j + 1] == u'X') &&
                        (j + 3 == n || isBlank(line[j + 3]));
    if (hasBox) {
        prefix.task = true;
        j += 3;
        while (j < n && isBlank(line[j]))
            ++j;
    }
    prefix.length = static_cast<std::int64_t>(j);
    return prefix;
}

std::u16string MarkdownEditing::listPrefixText(std::u16string_view line) {
    // Newline characters (VT and FF too) are not part of the prefix text.
    while (!line.empty() && platform::isNewlineCharacter(line.back()))
        line.remove_suffix(1);
    const ListPrefix prefix = parseListPrefix(line);
    return std::u16string(line.substr(0, static_cast<std::size_t>(prefix.length)));
}

namespace {

// The commands as their rules compute them; the public operations put the resulting selection on
// whole characters.

std::optional<Edit> newlineEdit(std::u16string_view text, Range selection,
                                MarkdownEditing::Block block, std::u16string_view lineBreak) {
    using ListPrefix = MarkdownEditing::ListPrefix;
    selection = clampedSelection(text, selection);
    const Line line = lineAt(text, selection.location);
    const std::int64_t column = selection.location - line.start;
    if (block == MarkdownEditing::Block::code)
        return newlineInCode(line, column, selection, lineBreak);

    const ListPrefix prefix = MarkdownEditing::parseListPrefix(line.content);
    if (column < prefix.length)
        return std::nullopt;
    const bool holdsOnlyPrefix = length(line.content) == prefix.length;
    if (!prefix.hasMarker()) {
        if (prefix.lead.empty())
            return std::nullopt;
        if (holdsOnlyPrefix) {
            if (prefix.lead.find(u'>') == std::u16string::npos)
                return std::nullopt;
            return eraseContent(line);
        }
    } else if (holdsOnlyPrefix) {
        return eraseContent(line);
    }
    std::u16string replacement = continuation(prefix, lineBreak);
    const std::int64_t caret = selection.location + length(replacement);
    return Edit{selection, std::move(replacement), Range{caret, 0}};
}

std::optional<Edit> indentEdit(std::u16string_view text, Range selection,
                               MarkdownEditing::IndentDirection direction) {
    constexpr std::u16string_view indentUnit = MarkdownEditing::indentUnit;
    selection = clampedSelection(text, selection);
    const bool outdent = direction == MarkdownEditing::IndentDirection::outdent;
    if (selection.length == 0 && !outdent &&
        !MarkdownEditing::parseListPrefix(lineAt(text, selection.location).content).hasMarker())
        return std::nullopt;

    const Range lines = platform::lineRange(text, selection);
    std::u16string replacement;
    replacement.reserve(static_cast<std::size_t>(lines.length) + indentUnit.size());
    // Both ends of the selection move with the characters they stand before: past an indent
    // inserted at or before them, back over removed blanks before them, and to the place of
    // removed blanks they stood among. (Shifting an end by every removal on its line would carry
    // an end among the leading blanks back into the line above, even into a character.)
    const std::int64_t end = selection.max();
    std::int64_t total = 0;
    std::int64_t locationShift = 0;
    std::int64_t endShift = 0;
    platform::enumerateLines(text, lines, [&](Range, Range enclosing) {
        std::u16string_view piece = slice(text, enclosing);
        std::int64_t delta = 0;
        if (!outdent) {
            // A line of newline characters alone (VT and FF too) counts as empty.
            if (!std::all_of(piece.begin(), piece.end(), platform::isNewlineCharacter)) {
                replacement += indentUnit;
                delta = length(indentUnit);
            }
        } else if (!piece.empty() && piece.front() == u'\t') {
            delta = -1;
        } else {
            std::size_t spaces = 0;
            while (spaces < indentUnit.size() && spaces < piece.size() && piece[spaces] == u' ')
                ++spaces;
            delta = -static_cast<std::int64_t>(spaces);
        }
        replacement += outdent ? piece.substr(static_cast<std::size_t>(-delta)) : piece;
        total += delta;
        const auto shift = [&](std::int64_t position) -> std::int64_t {
            if (delta >= 0)
                return position >= enclosing.location ? delta : 0;
            return -std::clamp<std::int64_t>(position - enclosing.location, 0, -delta);
        };
        locationShift += shift(selection.location);
        endShift += shift(end);
    });
    if (total == 0)
        return std::nullopt;

    const std::int64_t start = selection.location + locationShift;
    const std::int64_t selected =
        selection.length == 0 ? 0 : std::max<std::int64_t>(0, end + endShift - start);
    return Edit{lines, std::move(replacement), Range{start, selected}};
}

Edit toggleWrapEdit(std::u16string_view text, Range selection, std::u16string_view marker) {
    selection = clampedSelection(text, selection);
    const std::int64_t loc = selection.location;
    const std::int64_t len = selection.length;
    const std::u16string_view selected = slice(text, selection);
    const std::int64_t m = length(marker);
    if (m == 0)
        return Edit{selection, std::u16string(selected), selection};

    const char16_t c = marker.front();
    // "*" sees through "**": runs of 1 or 3 stars hold an italic pair, a run of 2 only bold.
    const bool starRule = marker == u"*";
    const auto pairs = [&](int a, int b) {
        return starRule ? (a % 2 == 1 && b % 2 == 1) : (a >= m && b >= m);
    };

    const int before = runLength(text, loc - 1, c, Direction::backwards);
    const int after = runLength(text, loc + len, c, Direction::forwards);
    if (pairs(before, after))
        return Edit{Range{loc - m, len + 2 * m}, std::u16string(selected), Range{loc - m, len}};

    if (len >= 2 * m && selected.starts_with(marker) && selected.ends_with(marker) &&
        pairs(runLength(text, loc, c, Direction::forwards),
              runLength(text, loc + len - 1, c, Direction::backwards))) {
        const std::u16string_view inner = selected.substr(m, len - 2 * m);
        return Edit{selection, std::u16string(inner), Range{loc, len - 2 * m}};
    }

    std::u16string wrapped;
    wrapped.reserve(selected.size() + 2 * marker.size());
    wrapped.append(marker).append(selected).append(marker);
    return Edit{selection, std::move(wrapped), Range{loc + m, len}};
}

Edit insertLinkEdit(std::u16string_view text, Range selection) {
    selection = clampedSelection(text, selection);
    const std::u16string_view selected = slice(text, selection);
    const std::int64_t loc = selection.location;
    if (selected.empty())
        return Edit{selection, u"[text](url)", Range{loc + 1, 4}};
    if (selected.starts_with(u"http://") || selected.starts_with(u"https://"))
        return Edit{selection, u"[text](" + std::u16string(selected) + u")", Range{loc + 1, 4}};
    return Edit{selection, u"[" + std::u16string(selected) + u"](url)",
                Range{loc + selection.length + 3, 3}};
}

Edit setHeadingEdit(int level, std::u16string_view text, Range selection) {
    selection = clampedSelection(text, selection);
    const Line line = lineAt(text, selection.location);
    const std::u16string_view content = line.content;

    std::size_t hashes = 0;
    while (hashes < content.size() && content[hashes] == u'#')
        ++hashes;
    const bool isHeading =
        hashes >= 1 && hashes <= 6 && (hashes == content.size() || content[hashes] == u' ');
    std::u16string_view body = content;
    if (isHeading) {
        body = content.substr(hashes);
        while (!body.empty() && body.front() == u' ')
            body.remove_prefix(1);
    }

    std::u16string newLine;
    const bool removes = (isHeading && static_cast<std::size_t>(level) == hashes) || level < 1;
    if (!removes) {
        newLine.assign(static_cast<std::size_t>(level), u'#');
        newLine += u' ';
    }
    newLine += body;

    const std::int64_t newLength = length(newLine);
    const std::int64_t caret = std::clamp(selection.location + newLength - length(content),
                                          line.start, line.start + newLength);
    return Edit{Range{line.start, length(content)}, std::move(newLine), Range{caret, 0}};
}

} // namespace

std::optional<MarkdownEditing::Edit> MarkdownEditing::newline(std::u16string_view text,
                                                              Range selection, Block block,
                                                              std::u16string_view lineBreak) {
    return onWholeCharacters(text, newlineEdit(text, selection, block, lineBreak));
}

std::optional<MarkdownEditing::Edit>
MarkdownEditing::indent(std::u16string_view text, Range selection, IndentDirection direction) {
    return onWholeCharacters(text, indentEdit(text, selection, direction));
}

MarkdownEditing::Edit MarkdownEditing::toggleWrap(std::u16string_view text, Range selection,
                                                  std::u16string_view marker) {
    return onWholeCharacters(text, toggleWrapEdit(text, selection, marker));
}

MarkdownEditing::Edit MarkdownEditing::insertLink(std::u16string_view text, Range selection) {
    return onWholeCharacters(text, insertLinkEdit(text, selection));
}

MarkdownEditing::Edit MarkdownEditing::setHeading(int level, std::u16string_view text,
                                                  Range selection) {
    return onWholeCharacters(text, setHeadingEdit(level, text, selection));
}

} // namespace quillmere
