/*
 * Checks the word, character and reading time figures that TextStatistics computes from UTF-16
 * text. Fixed cases pin down small inputs, and a larger mixed text is counted a second time
 * directly with ICU, so both counts must agree on grapheme clusters.
 */
#include "core/document/TextStatistics.hpp"

#include <gtest/gtest.h>

#include <unicode/ubrk.h>

#include "platform/foundation/Unicode.hpp"
#include "support/Fixtures.hpp"

using quillmere::TextStatistics;

namespace {

std::u16string repeated(std::u16string_view piece, int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Grapheme clusters counted by ICU alone, for comparison with the counter's ASCII shortcut.
std::int64_t iCUCharacters(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* iterator =
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.data()),
                  static_cast<int32_t>(text.size()), &status);
    std::int64_t count = 0;
    // Each call moves to the next boundary after the start, so there is one step per cluster and
    // none for empty text.
    while (ubrk_next(iterator) != UBRK_DONE)
        ++count;
    ubrk_close(iterator);
    return count;
}

} // namespace

TEST(TextStatistics, Counts) {
    struct Case {
        std::u16string text;
        std::int64_t words, characters;
    };
    // Markup counts as characters but not as words: the title line has 5 words, while its #,
    // asterisks, backticks and newline are among the 33 characters.
    const Case cases[] = {
        {u"", 0, 0},
        {u"Hello, world!", 2, 13},
        {u"# Title with **bold** and `code`\n", 5, 33},
        {u"e\u0301t\u00e9 \U0001F44D\U0001F3FD", 1, 5}, // combining accent, skin tone
        {u"a\r\nb\rc\n", 3, 6},                         // CR LF is one character
        {u"don't stop 3.14 times", 4, 21},
        {u"   ...   !!!", 0, 12},
        {u"x\u0308\u0308y", 1, 2}, // one word, two characters
    };
    for (const auto& c : cases) {
        const TextStatistics statistics(c.text);
        EXPECT_EQ(statistics.words(), c.words) << platform::utf8FromUTF16(c.text);
        EXPECT_EQ(statistics.characters(), c.characters) << platform::utf8FromUTF16(c.text);
    }
}

TEST(TextStatistics, ReadingMinutes) {
    // The values fit 230 words a minute, rounded to the nearest minute with halves going up: 344 /
    // 230 is just under 1.5 and gives 1, 345 / 230 is 1.5 and gives 2. One word still gives 1, and
    // only an empty text gives 0.
    const std::pair<int, std::int64_t> cases[] = {{0, 0}, {1, 1}, {344, 1}, {345, 2}, {575, 3}};
    for (const auto& [words, minutes] : cases) {
        const TextStatistics statistics(repeated(u"word ", words));
        ASSERT_EQ(statistics.words(), words);
        EXPECT_EQ(statistics.readingMinutes(), minutes) << words;
    }
}

TEST(TextStatistics, CharactersAgreeWithTheGraphemeIterator) {
    // The added tail holds clusters of several code points: an accent, CR LF, a flag, a Devanagari
    // conjunct and a joined emoji.
    const std::u16string text =
        testsupport::readFixtureText("corpus/gfm-examples.txt") +
        u"a\u0301\r\n\U0001F1EB\U0001F1F7\u0915\u094D\u0937x\U0001F469\u200D\U0001F4BB";
    EXPECT_EQ(TextStatistics(text).characters(), iCUCharacters(text));
}
