/*
 * Finds cluster, word and paragraph boundaries in UTF-16 text, keeping no state between calls.
 * Functions that take an index clamp it to the text first. Cluster and word searches then find the
 * surrounding paragraph and open an ICU iterator on that paragraph alone, so the paragraph's
 * location is subtracted from what goes in and added to what comes out. ICU word breaks also
 * delimit spaces and punctuation, so isWordUnit decides which stretches count as words.
 */
#include "platform/text/TextBoundaries.hpp"

#include "platform/foundation/TextLines.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

namespace platform::boundaries {

namespace {

// The text's size is itself a valid result, the position after the last unit, so callers must
// check for it before reading a unit.
std::int64_t clampIndex(std::u16string_view text, std::int64_t index) {
    return std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(text.size()));
}

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// A break iterator over one paragraph; offsets it answers are relative to `paragraph`.
BreakIterator openIterator(UBreakIteratorType type, std::u16string_view text, Range paragraph) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU keeps a reference to the characters instead of copying them, so the text must outlive
    // the iterator.
    UBreakIterator* iterator =
        ubrk_open(type, "", reinterpret_cast<const UChar*>(text.data() + paragraph.location),
                  static_cast<int32_t>(paragraph.length), &status);
    // Callers test for null and fall back to a simple answer, such as a step of one unit.
    if (U_FAILURE(status))
        return nullptr;
    return BreakIterator(iterator);
}

// The paragraph that holds the unit at index (the one before it at the end of the text).
Range paragraphAround(std::u16string_view text, std::int64_t index) {
    return paragraphRange(text, Range{index, 0});
}

bool isWordUnit(std::u16string_view text, std::int64_t index) {
    UChar32 c = 0;
    // Reads the whole code point even when index is on the second half of a surrogate pair, so
    // both halves get the same answer. The index must be below the text's size.
    U16_GET(text.data(), 0, index, static_cast<int64_t>(text.size()), c);
    // Combining marks count as word units, so a letter written as a base and a mark is a word unit
    // throughout.
    return u_isalnum(c) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || c == u'_' ||
           u_charType(c) == U_NON_SPACING_MARK || u_charType(c) == U_COMBINING_SPACING_MARK;
}

} // namespace

// Answers a position beyond index unless already at the end, which lets nextWordEnd loop on it.
// For "e" followed by a combining acute accent, index 0 gives 2.
std::int64_t nextCluster(std::u16string_view text, std::int64_t index) {
    index = clampIndex(text, index);
    const auto length = static_cast<std::int64_t>(text.size());
    if (index >= length)
        return length;
    const Range paragraph = paragraphAround(text, index);
    BreakIterator iterator = openIterator(UBRK_CHARACTER, text, paragraph);
    if (!iterator)
        return index + 1;
    const int32_t next = ubrk_following(iterator.get(), int32_t(index - paragraph.location));
    return next == UBRK_DONE ? paragraph.max() : paragraph.location + next;
}

std::int64_t previousCluster(std::u16string_view text, std::int64_t index) {
    index = clampIndex(text, index);
    if (index == 0)
        return 0;
    // The paragraph of the unit before index: a position just after a terminator belongs to
    // the paragraph that the terminator ends.
    const Range paragraph = paragraphAround(text, index - 1);
    BreakIterator iterator = openIterator(UBRK_CHARACTER, text, paragraph);
    if (!iterator)
        return index - 1;
    // Looks strictly before the offset, so a position already on a boundary still moves back.
    const int32_t previous = ubrk_preceding(iterator.get(), int32_t(index - paragraph.location));
    return previous == UBRK_DONE ? paragraph.location : paragraph.location + previous;
}

std::int64_t clusterStart(std::u16string_view text, std::int64_t index) {
    index = clampIndex(text, index);
    // Both ends of the text, and a paragraph's start below, are boundaries already and need no
    // iterator.
    if (index == 0 || index == static_cast<std::int64_t>(text.size()))
        return index;
    const Range paragraph = paragraphAround(text, index);
    if (index == paragraph.location)
        return index;
    BreakIterator iterator = openIterator(UBRK_CHARACTER, text, paragraph);
    if (!iterator)
        return index;
    const int32_t relative = int32_t(index - paragraph.location);
    // This test must come first: ubrk_preceding looks strictly before the offset and would move an
    // index that is already a cluster start back by a whole cluster.
    if (ubrk_isBoundary(iterator.get(), relative))
        return index;
    const int32_t previous = ubrk_preceding(iterator.get(), relative);
    return previous == UBRK_DONE ? paragraph.location : paragraph.location + previous;
}

// In "ab, cd", index 2 skips the comma and the space to reach 4 and answers 6, while index 1,
// inside a word, answers 2.
std::int64_t nextWordEnd(std::u16string_view text, std::int64_t index) {
    index = clampIndex(text, index);
    const auto length = static_cast<std::int64_t>(text.size());
    // Skip what is not a word (spaces, punctuation, line ends), then the word itself.
    while (index < length && !isWordUnit(text, index))
        index = nextCluster(text, index);
    if (index >= length)
        return length;
    // Looked up only after the skip, which may have moved index into a later paragraph.
    const Range paragraph = paragraphAround(text, index);
    BreakIterator iterator = openIterator(UBRK_WORD, text, paragraph);
    if (!iterator)
        return nextCluster(text, index);
    const int32_t next = ubrk_following(iterator.get(), int32_t(index - paragraph.location));
    return next == UBRK_DONE ? paragraph.max() : paragraph.location + next;
}

// Stops with index just after a word's cluster, not at its start, so the break before index is the
// word's start. In "ab, cd", index 4 backs up to 2 and answers 0.
std::int64_t previousWordStart(std::u16string_view text, std::int64_t index) {
    index = clampIndex(text, index);
    while (index > 0) {
        const std::int64_t before = previousCluster(text, index);
        if (isWordUnit(text, before))
            break;
        index = before;
    }
    if (index == 0)
        return 0;
    // The unit before index belongs to the word just found; index itself may be the end of the
    // text.
    const Range paragraph = paragraphAround(text, index - 1);
    BreakIterator iterator = openIterator(UBRK_WORD, text, paragraph);
    if (!iterator)
        return previousCluster(text, index);
    const int32_t previous = ubrk_preceding(iterator.get(), int32_t(index - paragraph.location));
    return previous == UBRK_DONE ? paragraph.location : paragraph.location + previous;
}

Range wordRange(std::u16string_view text, std::int64_t index) {
    index = clampIndex(text, index);
    const auto length = static_cast<std::int64_t>(text.size());
    if (length == 0)
        return {0, 0};
    // At a paragraph's end (or the text's) the word is the one before the caret.
    const bool atEnd = index == length || isParagraphTerminator(text[std::size_t(index)]);
    // An empty paragraph has no word before the caret, so index stays put instead of reaching into
    // the paragraph above.
    if (atEnd && index > 0 && !isParagraphTerminator(text[std::size_t(index - 1)]))
        --index;
    const Range paragraph = paragraphAround(text, index);
    BreakIterator iterator = openIterator(UBRK_WORD, text, paragraph);
    if (!iterator)
        return {index, 0};
    const int32_t relative = int32_t(index - paragraph.location);
    // The end is found first and the start is then the break before it. Asking for the break
    // before relative would fail at a word's first unit: in "ab cd", index 3 gives end 5 and start
    // 3, not 2. On a space or punctuation the result is that stretch, which isWord tells apart.
    int32_t end = ubrk_following(iterator.get(), relative);
    int32_t start = ubrk_preceding(iterator.get(), end == UBRK_DONE ? relative + 1 : end);
    if (end == UBRK_DONE)
        end = int32_t(paragraph.length);
    if (start == UBRK_DONE)
        start = 0;
    return {paragraph.location + start, end - start};
}

// One word unit is enough, and an empty range is no word. The range is not clamped, so it must lie
// within the text.
bool isWord(std::u16string_view text, Range range) {
    for (std::int64_t i = range.location; i < range.max(); ++i)
        if (isWordUnit(text, i))
            return true;
    return false;
}

std::int64_t paragraphStart(std::u16string_view text, std::int64_t index) {
    return paragraphBounds(text, Range{clampIndex(text, index), 0}).start;
}

std::int64_t paragraphEnd(std::u16string_view text, std::int64_t index) {
    return paragraphBounds(text, Range{clampIndex(text, index), 0}).end;
}

// Gives the same extent that the cluster and word searches run in, whereas paragraphStart and
// paragraphEnd read theirs from paragraphBounds.
Range paragraphRangeAt(std::u16string_view text, std::int64_t index) {
    return paragraphRange(text, Range{clampIndex(text, index), 0});
}

} // namespace platform::boundaries
