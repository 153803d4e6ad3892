#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Small Unicode operations on UTF-16 text that the renderer needs: case mapping without a
// locale, trimming, and walking user-perceived characters (extended grapheme clusters).
namespace quillmere::renderText {

// Lower- and upper-casing with the root locale, so the result never depends on the user's language.
std::u16string lowercased(std::u16string_view text);
std::u16string uppercased(std::u16string_view text);

// True for the UTF-16 units of the platform's whitespace-and-newline set: spaces (Zs), line and
// paragraph separators, TAB through CR, and U+0085.
bool isWhitespaceOrNewlineUnit(char16_t unit);

// The text without whitespace-and-newline units at both ends.
std::u16string trimmed(std::u16string_view text);

// Number of user-perceived characters.
std::size_t characterCount(std::u16string_view text);

// UTF-16 length of the first `count` user-perceived characters (all of the text when it has fewer).
std::size_t prefixLengthOfCharacters(std::u16string_view text, std::size_t count);

// Calls fn(start, length) for every user-perceived character of the text, in order.
template <typename Fn> void forEachCharacter(std::u16string_view text, Fn&& fn);

// UTF-16 length of the leading run of characters whose first scalar is white space (Unicode
// White_Space, newlines included).
std::size_t leadingWhitespaceLength(std::u16string_view text);

// First code point of a non-empty text.
char32_t firstScalar(std::u16string_view text);

// Boundaries of user-perceived characters; one iterator per text.
class CharacterBoundaries {
public:
    explicit CharacterBoundaries(std::u16string_view text);
    ~CharacterBoundaries();
    CharacterBoundaries(const CharacterBoundaries&) = delete;
    CharacterBoundaries& operator=(const CharacterBoundaries&) = delete;

    // Offset of the boundary after `offset`, or the text's length at the end.
    std::size_t next(std::size_t offset) const;

private:
    std::u16string_view text_;
    // ASCII without CR: every unit is a character of its own, and no iterator is needed.
    bool isEveryUnitACharacter_ = false;
    void* iterator_ = nullptr; // ICU UBreakIterator, owned; null for the empty and ASCII texts
};

template <typename Fn> void forEachCharacter(std::u16string_view text, Fn&& fn) {
    CharacterBoundaries boundaries(text);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = boundaries.next(start);
        fn(start, end - start);
        start = end;
    }
}

} // namespace quillmere::renderText
