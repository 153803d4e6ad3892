/*
 * Checks CellMeasurer against the text system itself: platform::measureText supplies the expected
 * numbers, so no widths are written down here. Two tests compare the total width, first for one
 * font over many scripts and then for three fonts in one cell, and the third compares the longest
 * word. Cells in a single font come from the plain() helper, which lays one 13 point system font
 * over the whole text.
 */
#include "core/render/CellMeasurer.hpp"

#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/MutableAttributedString.hpp"
#include "platform/text/TextMeasuring.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quillmere {
namespace {

using platform::AttributeName::font;

// Texts shaped without a layout where they can be, and laid out where they cannot (right to
// left, tabs, line breaks): every one must measure as the text system measures it.
const char16_t* const cellTexts[] = {
    u"plain words",
    u"office fluffy affine",                // ligatures
    u"caf\u00E9 cafe\u0301 x\u0323\u0301y", // precomposed and combining accents
    u"\u65E5\u672C\u8A9E text",
    u"\U0001F468\u200D\U0001F469\u200D\U0001F467 family \U0001F44D\U0001F3FD",
    u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", // right to left
    u"mixed \u05E9\u05DC\u05D5\u05DD text",
    u"12345 \u20AC100,000",
    u"tab\tstop",
    u"thin\u2009space and\u00A0no-break",
};

platform::AttributedString plain(std::u16string_view text) {
    return platform::AttributedString(std::u16string(text),
                                      {{font, platform::Font::systemFont(13)}});
}

TEST(CellMeasurer, WidthIsTheTextSystemsWidth) {
    CellMeasurer measurer;
    for (const char16_t* text : cellTexts) {
        const auto cell = plain(text);
        // The comparison is exact, with no tolerance. One measurer serves the whole table, so
        // anything wrongly kept from an earlier text can show up as a wrong width later on.
        EXPECT_EQ(measurer.measure(cell, CellMeasurer::Words::skip).width,
                  platform::measureText(cell).width)
            << platform::utf8FromUTF16(text);
    }
}

TEST(CellMeasurer, WidthOfSeveralFonts) {
    platform::MutableAttributedString cell;
    // Each run ends with its own space, so that space has to be measured in the bold font here and
    // in the regular one below.
    cell.append(u"bold start ",
                {{font, platform::Font::systemFont(13, platform::FontWeight::bold)}});
    cell.append(u"then regular ", {{font, platform::Font::systemFont(13)}});
    cell.append(u"code()",
                {{font, platform::Font::monospacedSystemFont(12, platform::FontWeight::regular)}});
    CellMeasurer measurer;
    EXPECT_EQ(measurer.measure(cell, CellMeasurer::Words::skip).width,
              platform::measureText(cell).width);
}

TEST(CellMeasurer, LongestWordAmongOthers) {
    const auto regular = platform::Font::systemFont(13);
    auto wordWidth = [&](std::u16string_view word) {
        // Rounded up because longestWord is expected in whole units, while the width above is
        // compared unrounded.
        return std::ceil(platform::measureText(word, regular).width);
    };
    struct Case {
        std::u16string text;
        std::u16string longest;
    };
    // The Japanese text has no spaces inside, so its eight characters count as one word.
    const Case cases[] = {
        {u"a considerable word", u"considerable"},
        {u"fluffiest waffles", u"fluffiest"}, // a ligature at the word's start
        {u"\u0441\u043B\u043E\u0432\u0430\u0440\u0438\u043A\u0438 short", // Cyrillic
         u"\u0441\u043B\u043E\u0432\u0430\u0440\u0438\u043A\u0438"},
        {u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059 x",
         u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059"},
    };
    CellMeasurer measurer;
    for (const auto& c : cases) {
        EXPECT_EQ(measurer.measure(plain(c.text), CellMeasurer::Words::measure).longestWord,
                  wordWidth(c.longest))
            << platform::utf8FromUTF16(c.text);
    }
}

} // namespace
} // namespace quillmere
