#include "core/document/SourceMap.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

using quillmere::SourceMap;
using namespace std::string_literals;

TEST(SourceMap, LineTables) {
    struct Case {
        std::u16string text;
        std::vector<std::int64_t> startsUTF8, startsUTF16;
        std::vector<bool> ascii;
        std::int64_t utf16Count;
    };
    const Case cases[] = {
        {u"", {0}, {0}, {true}, 0},
        {u"a\r\nb", {0, 3}, {0, 3}, {true, true}, 4},
        {u"a\rb\nc", {0, 2, 4}, {0, 2, 4}, {true, true, true}, 5},
        {u"a\n", {0, 2}, {0, 2}, {true, true}, 2},
        {u"\u00e9\nx", {0, 3}, {0, 2}, {false, true}, 3},
        {u"a\u2028b", {0}, {0}, {false}, 3},
        {u"\r", {0, 1}, {0, 1}, {true, true}, 1},
        {u"\U0001F600\r\n", {0, 6}, {0, 4}, {false, true}, 4},
        // The parser reads NUL as three bytes: its line is read byte by byte.
        {u"a\0b\nc"s, {0, 4}, {0, 4}, {false, true}, 5},
        // Long enough for whole words of eight bytes, with terminators at every place in them.
        {u"0123456\n89abcdef\r\n\u00e9234567\r9\U0001F600\0ef\n"s,
         {0, 8, 18, 27, 36},
         {0, 8, 18, 26, 33},
         {true, true, false, false, true},
         33},
    };
    for (const auto& c : cases) {
        SourceMap map(c.text, 0);
        EXPECT_EQ(map.lineStartsUTF8, c.startsUTF8);
        EXPECT_EQ(map.lineStartsUTF16, c.startsUTF16);
        EXPECT_EQ(map.lineIsASCII, c.ascii);
        EXPECT_EQ(map.utf16Count(), c.utf16Count);
    }
}

TEST(SourceMap, Conversions) {
    struct Case {
        std::u16string text;
        std::int64_t base, line, column, expected;
    };
    const Case cases[] = {
        {u"", 5, 1, 1, 5},
        {u"", 5, 2, 1, 5},
        {u"a\n", 0, 2, 1, 2},
        {u"\u00e9\nx", 10, 1, 3, 11}, // just after é
        {u"\u00e9\nx", 10, 2, 1, 12}, // second line start
        {u"\u00e9\nx", 10, 1, 2, 11}, // inside é: just after it
        {u"\U0001F600x", 0, 1, 5, 2}, // just after the emoji: two units
        {u"\U0001F600x", 0, 1, 3, 2}, // inside the emoji
        {u"ab\ncd", 0, 1, 0, 0},      // column 0: line start
        {u"ab\ncd", 0, 1, -7, 0},     // negative column
        {u"ab\ncd", 0, 1, 99, 3},     // past the line: next line's start
        {u"ab\ncd", 0, 2, 99, 5},     // last line: end of text
        {u"ab\ncd", 3, 0, 1, 3},      // line 0
        {u"ab\ncd", 3, -1, 1, 3},     // negative line
        {u"ab\ncd", 3, 3, 1, 8},      // beyond the last line
        {u"# H", 17, 1, 1, 17},       // front matter offset
        {u"a\u2028b", 0, 1, 6, 3},    // U+2028 is no line break
        {u"ab", 0, 1, LLONG_MAX, 2},  // extreme columns clamp
        {u"ab", 0, 1, LLONG_MIN, 0},
        // NUL: one UTF-16 unit, three columns (the U+FFFD the parser reads in its place).
        {u"a\0 *b*"s, 0, 1, 6, 3},
        {u"a\0 *b*"s, 0, 1, 3, 2},    // inside the NUL's columns: just after it
        {u"\0\0\0x"s, 0, 1, 10, 3},   // several
        {u"\0\u00e9x"s, 0, 1, 6, 2},  // before a two-byte character
        {u"\0\u00e9x"s, 0, 1, 99, 3}, // past the line: its end
        {u"> \0\n\0b"s, 4, 2, 4, 9},  // on a later line
    };
    for (const auto& c : cases) {
        SourceMap map(c.text, c.base);
        EXPECT_EQ(map.utf16Offset(c.line, c.column), c.expected)
            << "line " << c.line << " column " << c.column;
    }
}

TEST(SourceMap, ParserColumnsAndBytes) {
    struct Case {
        std::u16string text;
        std::int64_t line, column, byte, columnOfByte;
    };
    const Case cases[] = {
        {u"ab\ncd", 2, 2, 4, 2},     {u"ab\ncd", 2, 9, 5, 3}, // clamped to the line
        {u"a\0b"s, 1, 5, 2, 5},                               // after the NUL's three columns
        {u"a\0b"s, 1, 3, 2, 5},                               // inside them: after the NUL
        {u"\u00e9\0b"s, 1, 6, 3, 6}, // after a two-byte character and a NUL
        {u"\u00e9b"s, 1, 2, 2, 3},   // inside a character: after it
        {u"ab"s, 0, 1, 0, 1},        // line 0: the text's start
    };
    for (const auto& c : cases) {
        const SourceMap map(c.text, 0);
        EXPECT_EQ(map.byteOffset(c.line, c.column), c.byte) << c.line << ":" << c.column;
        EXPECT_EQ(map.column(c.line, c.byte), c.columnOfByte) << c.line << ":" << c.column;
    }
}

TEST(SourceMap, BuildingAgainAfterAMapIsGoneGivesTheSameTables) {
    // Large enough for the tables to be kept for reuse when the map goes.
    std::u16string text;
    for (int i = 0; i < 100000; ++i)
        text += i % 3 == 0 ? u"caf\u00e9\n" : u"line\r\n";
    const auto first = std::make_unique<SourceMap>(text, 0);
    const std::vector<std::int64_t> starts = first->lineStartsUTF16;
    SourceMap copy = *first;
    EXPECT_EQ(copy.lineStartsUTF16, starts);
    {
        // Longer: its tables, kept when it goes, hold more lines than the next map needs.
        const SourceMap gone(text + text, 0);
    }
    const SourceMap again(text, 0);
    EXPECT_EQ(again.lineStartsUTF16, starts);
    EXPECT_EQ(again.lineStartsUTF8, first->lineStartsUTF8);
    EXPECT_EQ(again.utf16Offset(99999, 2), starts[99998] + 1);
}
