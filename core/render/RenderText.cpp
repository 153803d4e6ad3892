/*
 * Works on UTF-16 text for the renderer: it maps case, trims, and finds where user-perceived
 * characters end. Case mapping tries an ASCII path first and calls ICU only when a unit of 0x80 or
 * above turns up. Character walking goes through CharacterBoundaries, which picks its strategy
 * once per text, in the constructor; next() follows that choice, and counting, prefix measuring
 * and the leading white space scan are loops over next(). ICU failures are not reported: case
 * mapping hands back the text unchanged, and walking falls back to code points.
 */
#include "core/render/RenderText.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cassert>
#include <optional>

namespace quillmere::renderText {

namespace {

enum class CaseMapping { lower, upper };

// ASCII letters map to ASCII letters in every locale's case mapping, the root one included, and
// headings, slugs and tags are mostly ASCII: those need no trip through ICU.
std::optional<std::u16string> mappedASCIICase(std::u16string_view text, CaseMapping mapping) {
    std::u16string result(text);
    for (char16_t& unit : result) {
        if (unit >= 0x80) {
            // One non-ASCII unit is enough to give up, wherever it stands: the part mapped so far
            // is dropped and mapCase starts again from the original text.
            return std::nullopt;
        }
        if (mapping == CaseMapping::lower && unit >= u'A' && unit <= u'Z') {
            unit = static_cast<char16_t>(unit - u'A' + u'a');
        } else if (mapping == CaseMapping::upper && unit >= u'a' && unit <= u'z') {
            unit = static_cast<char16_t>(unit - u'a' + u'A');
        }
    }
    return result;
}

// Runs ICU at most twice: into a buffer as long as the source, then again only if the result is
// longer. Uppercasing "straße" (6 units) overflows and reports 7, so the second call has room for
// "STRASSE".
std::u16string mapCase(std::u16string_view text, CaseMapping mapping) {
    if (text.empty()) {
        return {};
    }
    if (auto ascii = mappedASCIICase(text, mapping)) {
        return std::move(*ascii);
    }
    auto convert = [&](char16_t* destination, int32_t capacity, UErrorCode* status) {
        const auto* source = reinterpret_cast<const UChar*>(text.data());
        auto* target = reinterpret_cast<UChar*>(destination);
        auto length = static_cast<int32_t>(text.size());
        return mapping == CaseMapping::lower
                   ? u_strToLower(target, capacity, source, length, "", status)
                   : u_strToUpper(target, capacity, source, length, "", status);
    };
    std::u16string result(text.size(), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = convert(result.data(), static_cast<int32_t>(result.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.assign(static_cast<std::size_t>(needed), u'\0');
        // ICU functions return at once when the status passed in is already a failure, so the
        // overflow has to be cleared before the second call.
        status = U_ZERO_ERROR;
        needed = convert(result.data(), needed, &status);
    }
    if (U_FAILURE(status)) {
        return std::u16string(text);
    }
    result.resize(static_cast<std::size_t>(needed));
    return result;
}

// A new character break iterator, without text. Opening one loads and unpacks ICU's rules
// (tens of thousands of instructions, more than most texts cost to walk); a clone of one opened
// iterator shares them.
UBreakIterator* newCharacterIterator() {
    struct Prototype {
        UBreakIterator* iterator = nullptr;
        Prototype() {
            UErrorCode status = U_ZERO_ERROR;
            iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
            if (U_FAILURE(status)) {
                iterator = nullptr;
            }
        }
        ~Prototype() { ubrk_close(iterator); }
        Prototype(const Prototype&) = delete;
        Prototype& operator=(const Prototype&) = delete;
    };
    // One per thread: ICU iterators must not be shared between threads, clones included.
    thread_local const Prototype prototype;
    // The prototype is built once per thread, so a failed open is not retried: later calls on that
    // thread return null too.
    if (prototype.iterator == nullptr) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The caller owns the clone and has to close it.
    UBreakIterator* clone = ubrk_clone(prototype.iterator, &status);
    return U_SUCCESS(status) ? clone : nullptr;
}

bool isASCIIWithoutCarriageReturn(std::u16string_view text) {
    for (char16_t unit : text) {
        if (unit >= 0x80 || unit == u'\r') {
            return false;
        }
    }
    return true;
}

} // namespace

std::u16string lowercased(std::u16string_view text) { return mapCase(text, CaseMapping::lower); }

std::u16string uppercased(std::u16string_view text) { return mapCase(text, CaseMapping::upper); }

bool isWhitespaceOrNewlineUnit(char16_t unit) {
    if ((unit >= 0x09 && unit <= 0x0D) || unit == 0x85) {
        return true;
    }
    // Space and separator characters all lie outside the surrogate range, so half of a pair never
    // counts. That lets trimmed() go unit by unit without splitting a pair.
    if (U16_IS_SURROGATE(unit)) {
        return false;
    }
    auto type = u_charType(unit);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Moves both ends inwards: for " a b\n" start stops at 1 and end at 4, which leaves "a b". In a
// text of white space only, start reaches end, the second loop does not run and the result is
// empty.
std::u16string trimmed(std::u16string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && isWhitespaceOrNewlineUnit(text[start])) {
        ++start;
    }
    while (end > start && isWhitespaceOrNewlineUnit(text[end - 1])) {
        --end;
    }
    return std::u16string(text.substr(start, end - start));
}

char32_t firstScalar(std::u16string_view text) {
    assert(!text.empty());
    char32_t c = text[0];
    // An unpaired surrogate is returned as it is. The pair D83D DE00 gives U+1F600.
    if (U16_IS_LEAD(c) && text.size() > 1 && U16_IS_TRAIL(text[1])) {
        c = U16_GET_SUPPLEMENTARY(text[0], text[1]);
    }
    return c;
}

// Keeps only a view, and ICU's iterator reads the same buffer, so the text's storage must outlive
// this object. A failure to get an iterator or to set its text leaves iterator_ null, which next()
// handles.
CharacterBoundaries::CharacterBoundaries(std::u16string_view text) : text_(text) {
    if (text.empty()) {
        return;
    }
    // No rule joins two ASCII characters into one except CR LF.
    if (isASCIIWithoutCarriageReturn(text)) {
        isEveryUnitACharacter_ = true;
        return;
    }
    UBreakIterator* iterator = newCharacterIterator();
    if (iterator == nullptr) {
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator, reinterpret_cast<const UChar*>(text.data()),
                 static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        ubrk_close(iterator);
        return;
    }
    iterator_ = iterator;
}

CharacterBoundaries::~CharacterBoundaries() {
    if (iterator_ != nullptr) {
        ubrk_close(static_cast<UBreakIterator*>(iterator_));
    }
}

// The result is greater than any offset inside the text, which is what ends the callers' loops.
// Although const, this moves the ICU iterator's position, so one object must not be used from two
// threads at once.
std::size_t CharacterBoundaries::next(std::size_t offset) const {
    if (offset >= text_.size()) {
        return text_.size();
    }
    if (isEveryUnitACharacter_) {
        return offset + 1;
    }
    // Empty and ASCII texts have returned above, so null here means that ICU gave no usable
    // iterator.
    if (iterator_ == nullptr) {
        // Without ICU's iterator, fall back to code points so that progress is still made.
        std::size_t step = U16_IS_LEAD(text_[offset]) && offset + 1 < text_.size() ? 2 : 1;
        return offset + step;
    }
    int32_t next =
        ubrk_following(static_cast<UBreakIterator*>(iterator_), static_cast<int32_t>(offset));
    // UBRK_DONE is negative, so it is tested before the cast to an unsigned type.
    if (next == UBRK_DONE || static_cast<std::size_t>(next) > text_.size()) {
        return text_.size();
    }
    return static_cast<std::size_t>(next);
}

std::size_t characterCount(std::u16string_view text) {
    std::size_t count = 0;
    forEachCharacter(text, [&](std::size_t, std::size_t) { ++count; });
    return count;
}

// For "a\r\nb" and a count of 2 the offset goes 0, 1, 3: CR LF is one character of two units.
std::size_t prefixLengthOfCharacters(std::u16string_view text, std::size_t count) {
    CharacterBoundaries boundaries(text);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < count && offset < text.size(); ++i) {
        offset = boundaries.next(offset);
    }
    return offset;
}

// Tests the first scalar but steps over the whole character, so a space followed by a combining
// accent adds 2 units, not 1.
std::size_t leadingWhitespaceLength(std::u16string_view text) {
    CharacterBoundaries boundaries(text);
    std::size_t offset = 0;
    while (offset < text.size() && u_isUWhiteSpace(firstScalar(text.substr(offset)))) {
        offset = boundaries.next(offset);
    }
    return offset;
}

} // namespace quillmere::renderText
