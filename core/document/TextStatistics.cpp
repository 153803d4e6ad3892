#include "core/document/TextStatistics.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <memory>

namespace quillmere {
namespace {

// A common figure for an adult reading prose silently, for the reading time shown.
constexpr double wordsPerMinute = 230.0;

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// A break iterator of the given kind over the text, root locale; null when ICU fails.
BreakIterator openIterator(UBreakIteratorType type, std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    BreakIterator iterator(ubrk_open(type, "", reinterpret_cast<const UChar*>(text.data()),
                                     static_cast<int32_t>(text.size()), &status));
    return U_SUCCESS(status) ? std::move(iterator) : nullptr;
}

std::int64_t countWords(std::u16string_view text) {
    const BreakIterator iterator = openIterator(UBRK_WORD, text);
    if (!iterator)
        return 0;
    std::int64_t words = 0;
    while (ubrk_next(iterator.get()) != UBRK_DONE) {
        if (ubrk_getRuleStatus(iterator.get()) >= UBRK_WORD_NONE_LIMIT)
            ++words;
    }
    return words;
}

// Which BMP code units decide a cluster boundary on their own (grapheme break property):
// `ends` marks units after which a cluster always ends unless the next unit joins it (Other,
// Control, LF: no rule keeps them with what follows, except Extend, ZWJ and SpacingMark after
// them, and CR LF); `standsAlone` marks units that never join the unit before them (neither
// Extend, ZWJ, SpacingMark, nor half of a surrogate pair). Built once.
class ClusterTable {
public:
    static const ClusterTable& shared() {
        static const ClusterTable table;
        return table;
    }

    // Whether a cluster boundary lies between the two units, known without context.
    bool breaksBetween(char16_t unit, char16_t next) const {
        return ends_[unit] && standsAlone_[next];
    }
    // The same after a character outside the BMP (most emoji).
    bool breaksAfter(UChar32 character, char16_t next) const {
        const auto property = u_getIntPropertyValue(character, UCHAR_GRAPHEME_CLUSTER_BREAK);
        return property == U_GCB_OTHER && standsAlone_[next];
    }

private:
    ClusterTable() {
        for (UChar32 c = 0; c <= 0xFFFF; ++c) {
            const auto unit = static_cast<char16_t>(c);
            if (U16_IS_SURROGATE(unit))
                continue;
            const auto property = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
            ends_[unit] =
                property == U_GCB_OTHER || property == U_GCB_CONTROL || property == U_GCB_LF;
            standsAlone_[unit] =
                property != U_GCB_EXTEND && property != U_GCB_ZWJ && property != U_GCB_SPACING_MARK;
        }
    }

    std::bitset<0x10000> ends_;
    std::bitset<0x10000> standsAlone_;
};

// Most boundaries are known from the two units around them (the table above); only stretches
// that need more context (combining sequences, emoji, Hangul, surrogate pairs) go through the
// grapheme iterator, which is opened on first use.
std::int64_t countCharacters(std::u16string_view text) {
    const ClusterTable& table = ClusterTable::shared();
    BreakIterator iterator;
    std::int64_t characters = 0;
    std::size_t at = 0;
    const std::size_t length = text.size();
    while (at < length) {
        const char16_t unit = text[at];
        // Runs of ASCII, the bulk of Markdown: a boundary after every unit but CR before LF.
        if (unit < 0x80 && unit != u'\r' && at + 1 < length && text[at + 1] < 0x80) {
            ++characters;
            ++at;
            continue;
        }
        if (unit == u'\r' && at + 1 < length && text[at + 1] == u'\n') {
            ++characters;
            at += 2;
            continue;
        }
        if (at + 1 == length ? table.breaksBetween(unit, u' ')
                             : table.breaksBetween(unit, text[at + 1])) {
            ++characters;
            ++at;
            continue;
        }
        if (U16_IS_LEAD(unit) && at + 2 < length && U16_IS_TRAIL(text[at + 1]) &&
            table.breaksAfter(U16_GET_SUPPLEMENTARY(unit, text[at + 1]), text[at + 2])) {
            ++characters;
            at += 2;
            continue;
        }
        if (!iterator && !(iterator = openIterator(UBRK_CHARACTER, text)))
            return characters + static_cast<std::int64_t>(length - at);
        const int32_t next = ubrk_following(iterator.get(), static_cast<int32_t>(at));
        ++characters;
        at = next == UBRK_DONE ? length : static_cast<std::size_t>(next);
    }
    return characters;
}

} // namespace

TextStatistics::TextStatistics(std::u16string_view text)
    : words_(countWords(text)), characters_(countCharacters(text)) {}

std::int64_t TextStatistics::readingMinutes() const {
    if (words_ == 0)
        return 0;
    return std::max<std::int64_t>(1, std::llround(static_cast<double>(words_) / wordsPerMinute));
}

} // namespace quillmere
