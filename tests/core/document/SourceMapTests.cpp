#include "core/document/SourceMap.hpp"

#include <gtest/gtest.h>

#include <climits>

using quillmere::SourceMap;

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
    };
    for (const auto& c : cases) {
        SourceMap map(c.text, c.base);
        EXPECT_EQ(map.utf16Offset(c.line, c.column), c.expected)
            << "line " << c.line << " column " << c.column;
    }
}
