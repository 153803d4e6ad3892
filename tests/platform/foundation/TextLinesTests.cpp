#include "platform/foundation/TextLines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Range;

TEST(TextLines, LineRange) {
    struct Case {
        std::u16string text;
        Range range, expected;
    };
    const Case cases[] = {
        {u"", {0, 0}, {0, 0}},
        {u"ab\ncd", {1, 0}, {0, 3}},
        {u"ab\ncd", {2, 0}, {0, 3}},     // on the terminator
        {u"ab\ncd", {3, 0}, {3, 2}},     // at a line start
        {u"ab\ncd", {5, 0}, {3, 2}},     // end of text, last line unterminated
        {u"ab\n", {3, 0}, {3, 0}},       // after a final terminator: an empty line
        {u"ab\ncd\nef", {1, 3}, {0, 6}}, // touches two lines
        {u"ab\ncd\n", {0, 3}, {0, 3}},   // ends right after a terminator: one line
        {u"ab\r\ncd", {1, 0}, {0, 4}},   // CR LF counts whole
        {u"ab\r\ncd", {3, 0}, {0, 4}},   // between CR and LF: the CR's line
        {u"ab\r\ncd", {0, 3}, {0, 4}},   // range ends on the CR
        {u"ab\rcd", {4, 0}, {3, 2}},     // lone CR
        {u"a\u2028b\u2029c\u0085d", {2, 0}, {2, 2}},
        {u"a\u2028b\u2029c\u0085d", {4, 0}, {4, 2}},
        {u"a\u000bb\u000cc", {3, 0}, {0, 5}}, // VT and FF end no line
        {u"ab\ncd", {-4, 2}, {0, 3}},         // out-of-range input is clamped
        {u"ab\ncd", {9, 9}, {3, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::lineRange(c.text, c.range), c.expected)
            << "range " << c.range.location << "," << c.range.length;
}

TEST(TextLines, ParagraphRangeIgnoresLineSeparator) {
    const std::u16string text = u"a\u2028b\u2029c\r\nd";
    EXPECT_EQ(platform::paragraphRange(text, {2, 0}), (Range{0, 4}));
    EXPECT_EQ(platform::paragraphRange(text, {5, 1}), (Range{4, 3}));
    EXPECT_EQ(platform::paragraphRange(text, {7, 0}), (Range{7, 1}));
    EXPECT_EQ(platform::lineRange(text, {2, 0}), (Range{2, 2}));
}

TEST(TextLines, ParagraphRangeWithinCutsLongParagraphsWhole) {
    struct Case {
        std::u16string text;
        Range range;
        std::int64_t reach;
        Range expected;
    };
    const Case cases[] = {
        {u"ab\ncdef\ngh", {4, 0}, 10, {3, 5}},    // a short paragraph comes whole
        {u"abcdefghij", {5, 0}, 2, {3, 4}},       // cut to the reach on both sides
        {u"abcdefghij", {4, 2}, 1, {3, 4}},       // around a selection
        {u"ab\ncdefgh", {5, 0}, 3, {3, 5}},       // the terminator before still ends it
        {u"abc\U0001F600def", {7, 0}, 3, {5, 3}}, // start would split a pair: moved after it
        {u"abc\U0001F600def", {1, 0}, 3, {0, 3}}, // end would split a pair: moved before it
        {u"abc", {9, 4}, 2, {1, 2}},              // a range past the end is clamped
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::paragraphRangeWithin(c.text, c.range, c.reach), c.expected)
            << std::string(c.text.begin(), c.text.end()) << " at " << c.range.location;
}

TEST(TextLines, EnumerateLinesKeepsTerminators) {
    struct Case {
        std::u16string text;
        Range range;
        std::vector<std::pair<Range, Range>> expected; // (line, enclosing)
    };
    const Case cases[] = {
        {u"a\r\nbc\n\nd",
         {0, 8},
         {{{0, 1}, {0, 3}}, {{3, 2}, {3, 3}}, {{6, 0}, {6, 1}}, {{7, 1}, {7, 1}}}},
        {u"a\nb\n", {0, 4}, {{{0, 1}, {0, 2}}, {{2, 1}, {2, 2}}}}, // no empty line after the end
        {u"a\nb\n", {4, 0}, {}},
        {u"xy\nzw", {1, 3}, {{{0, 2}, {0, 3}}, {{3, 2}, {3, 2}}}}, // whole lines of the range
        {u"a\u2029b", {0, 3}, {{{0, 1}, {0, 2}}, {{2, 1}, {2, 1}}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<Range, Range>> seen;
        platform::enumerateLines(c.text, c.range, [&](Range line, Range enclosing) {
            seen.push_back({line, enclosing});
        });
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(TextLines, EnumerateLinesStopsWhenAsked) {
    int calls = 0;
    platform::enumerateLines(std::u16string_view(u"a\nb\nc"), Range{0, 5}, [&](Range, Range) {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 1);
}

// The three sets of ending characters, each a superset of the one before: paragraph terminators,
// line terminators (LINE SEPARATOR, NEL too), newline characters (VT and FF too).
TEST(TextLines, TerminatorSets) {
    struct Case {
        char16_t unit;
        bool paragraph, line, newline;
    };
    const Case cases[] = {
        {u'\n', true, true, true},        {u'\r', true, true, true},
        {u'\u2029', true, true, true},    {u'\u2028', false, true, true},
        {u'\u0085', false, true, true},   {u'\v', false, false, true},
        {u'\f', false, false, true},      {u'\t', false, false, false},
        {u'\u001c', false, false, false}, {u' ', false, false, false},
        {u'a', false, false, false},      {u'\u2027', false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::isParagraphTerminator(c.unit), c.paragraph) << int(c.unit);
        EXPECT_EQ(platform::isLineTerminator(c.unit), c.line) << int(c.unit);
        EXPECT_EQ(platform::isNewlineCharacter(c.unit), c.newline) << int(c.unit);
    }
}
