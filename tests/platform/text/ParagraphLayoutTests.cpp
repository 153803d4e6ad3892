#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/ParagraphLayout.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct OffsetCase {
    const char* name;
    std::u16string text;
    std::vector<std::size_t> bytesOfUnits; // byte offset of every UTF-16 offset, end included
};

class Utf8Offsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(Utf8Offsets, MapBothWays) {
    const OffsetCase& c = GetParam();
    Utf8Text text(c.text);
    ASSERT_EQ(c.bytesOfUnits.size(), c.text.size() + 1);
    for (std::size_t unit = 0; unit <= c.text.size(); ++unit)
        EXPECT_EQ(text.byteOffset(unit), c.bytesOfUnits[unit]) << "unit " << unit;
    // Every unit that starts a character maps back to itself.
    for (std::size_t unit = 0; unit <= c.text.size(); ++unit) {
        if (unit == 0 || c.bytesOfUnits[unit] != c.bytesOfUnits[unit - 1]) {
            EXPECT_EQ(text.utf16Offset(c.bytesOfUnits[unit]), unit) << "unit " << unit;
        }
    }
    EXPECT_EQ(text.byteOffset(c.text.size() + 5), text.bytes().size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Offsets,
    ::testing::Values(
        OffsetCase{"ascii", u"ab", {0, 1, 2}}, OffsetCase{"accented", u"é1", {0, 2, 3}},
        OffsetCase{"cjk", u"中a", {0, 3, 4}},
        // A surrogate pair's second unit maps to the pair's start.
        OffsetCase{"emoji", u"a\U0001F600b", {0, 1, 1, 5, 6}},
        // An unpaired surrogate becomes U+FFFD: one unit, three bytes.
        OffsetCase{"unpaired", std::u16string(u"a") + char16_t(0xD800) + u"b", {0, 1, 4, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Text, AByteInsideASequenceMapsToItsCharacter) {
    Utf8Text text(u"x中y");
    EXPECT_EQ(text.utf16Offset(2), 1u);
    EXPECT_EQ(text.utf16Offset(3), 1u);
    EXPECT_EQ(text.utf16Offset(4), 2u);
}

class ParagraphLayoutTest : public ::testing::Test {
protected:
    Font font =
        *Font::make(FontDescriptor("DejaVu Sans", FontWeight::regular, FontSlant::upright), 12);
    ParagraphSettings settings() const {
        ParagraphSettings s;
        s.width = 100;
        s.baseFont = font.pangoDescription();
        return s;
    }
};

TEST_F(ParagraphLayoutTest, LinesCoverTheTextAndHitTestingRoundTrips) {
    std::u16string text = u"Wörds wrap at the width: \U0001F600 emoji, done.";
    ParagraphLayout layout(sharedTypesettingContext(), text, {}, settings());
    ASSERT_GT(layout.lines().size(), 1u);
    std::size_t covered = 0;
    for (std::size_t i = 0; i < layout.lines().size(); ++i) {
        const ParagraphLine& line = layout.lines()[i];
        EXPECT_EQ(line.start, covered);
        covered += line.length;
        EXPECT_LE(line.x + line.width, 100.5);
        // The character under the middle of each character's box is that character.
        for (std::size_t k = line.start; k < line.start + line.length; ++k) {
            if (k > 0 && text[k - 1] >= 0xD800 && text[k - 1] <= 0xDBFF)
                continue; // the second unit of a pair
            auto span = layout.spanOnLine(i, k, k + 1);
            if (!span)
                continue;
            double fraction = -1;
            EXPECT_EQ(layout.characterAtX(i, (span->first + span->second) / 2, &fraction), k);
            EXPECT_NEAR(fraction, 0.5, 0.05);
            EXPECT_NEAR(layout.xForOffset(i, k), span->first, 0.01);
        }
    }
    EXPECT_EQ(covered, text.size());
}

TEST_F(ParagraphLayoutTest, ALineSeparatorBreaksTheLineAndTheCaretStaysBeforeIt) {
    std::u16string text = u"one\u2028two";
    ParagraphSettings s = settings();
    s.width = -1;
    ParagraphLayout layout(sharedTypesettingContext(), text, {}, s);
    ASSERT_EQ(layout.lines().size(), 2u);
    EXPECT_EQ(layout.lines()[1].start, 4u);
    EXPECT_EQ(layout.offsetForX(0, 500), 3u);
    EXPECT_EQ(layout.offsetForX(1, 500), 7u);
}

TEST_F(ParagraphLayoutTest, AShapeRunReservesItsBoxOnTheLine) {
    std::u16string text = u"a\uFFFCb";
    ParagraphRun run;
    run.start = 1;
    run.length = 1;
    run.shape = ParagraphRun::Shape{30, 40, 5};
    ParagraphLayout layout(sharedTypesettingContext(), text, {run}, settings());
    ASSERT_EQ(layout.lines().size(), 1u);
    EXPECT_NEAR(layout.lines()[0].ascent, 40, 0.01);
    EXPECT_NEAR(layout.lines()[0].height, 40 + std::max(5.0, -font.descender()), 0.5);
    auto span = layout.spanOnLine(0, 1, 2);
    ASSERT_TRUE(span);
    EXPECT_NEAR(span->second - span->first, 30, 0.01);
}

// Pango sets a hyphen at the end of a line it breaks inside a word unless told not to. A long
// identifier in a narrow column must show its own characters only: each line is exactly as wide
// as its characters set on their own.
TEST_F(ParagraphLayoutTest, ABreakInsideAWordDrawsNoHyphen) {
    const std::u16string texts[] = {
        u"averyveryverylongidentifierwithoutanybreak",
        u"snake_case_identifier_with_many_parts",
        u"camelCaseIdentifierWithManyMoreParts",
        u"Wörterbuchverzeichnisüberschrift",
    };
    ParagraphSettings alone = settings();
    alone.width = -1;
    for (const std::u16string& text : texts) {
        for (const double width : {30.0, 70.0}) {
            ParagraphSettings narrow = settings();
            narrow.width = width;
            const ParagraphLayout layout(sharedTypesettingContext(), text, {}, narrow);
            ASSERT_GT(layout.lines().size(), 1u);
            for (const ParagraphLine& line : layout.lines()) {
                const std::u16string_view piece =
                    std::u16string_view(text).substr(line.start, line.length);
                const ParagraphLayout single(sharedTypesettingContext(), piece, {}, alone);
                ASSERT_EQ(single.lines().size(), 1u);
                EXPECT_NEAR(line.width, single.lines()[0].width, 0.25)
                    << utf8FromUTF16(piece) << " at width " << width;
            }
        }
    }
}

} // namespace
} // namespace platform
