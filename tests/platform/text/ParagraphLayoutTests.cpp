/*
 * Checks the conversion between UTF-16 and UTF-8 offsets, and then the lines, positions and
 * drawing of a laid-out paragraph. The layout tests take their settings from one fixture, build a
 * ParagraphLayout from text, runs and those settings, and ask it for lines, spans and positions in
 * UTF-16 offsets. Pango counts in UTF-8 bytes, so where its answers are the reference, a Utf8Text
 * built with the same insertion converts between the two. That reference is either a second Pango
 * layout holding the attributes itself or the one that ParagraphLayout hands out.
 */
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/ParagraphLayout.hpp"

#include <pango/pangocairo.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

// One text with its expected offset table. For "é1" the table is {0, 2, 3}: é starts at byte 0 and
// takes two bytes, the digit starts at 2, and the text ends at 3.
struct OffsetCase {
    const char* name;
    std::u16string text;
    std::vector<std::size_t> bytesOfUnits; // byte offset of every UTF-16 offset, end included
};

class Utf8Offsets : public ::testing::TestWithParam<OffsetCase> {};

// Checks byteOffset against the table first, then utf16Offset as its inverse, and last an offset
// past the end.
TEST_P(Utf8Offsets, MapBothWays) {
    const OffsetCase& c = GetParam();
    Utf8Text text(c.text);
    // The loops below read one entry more than the text has units, for the end offset, so a table
    // of the wrong size must stop the test here.
    ASSERT_EQ(c.bytesOfUnits.size(), c.text.size() + 1);
    for (std::size_t unit = 0; unit <= c.text.size(); ++unit)
        EXPECT_EQ(text.byteOffset(unit), c.bytesOfUnits[unit]) << "unit " << unit;
    // Every unit that starts a character maps back to itself.
    for (std::size_t unit = 0; unit <= c.text.size(); ++unit) {
        // The second unit of a surrogate pair repeats the byte offset of the first, so it has no
        // way back of its own. In the emoji case units 1 and 2 are both at byte 1, which maps back
        // to unit 1; unit 2 is passed over.
        if (unit == 0 || c.bytesOfUnits[unit] != c.bytesOfUnits[unit - 1]) {
            EXPECT_EQ(text.utf16Offset(c.bytesOfUnits[unit]), unit) << "unit " << unit;
        }
    }
    // An offset past the end is clamped to the byte count: for "ab", unit 7 gives 2.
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

// In UTF-8 the x is byte 0, the ideograph bytes 1 to 3 and the y byte 4. Bytes 2 and 3 therefore
// fall back to unit 1, while byte 4 is the start of unit 2.
TEST(Utf8Text, AByteInsideASequenceMapsToItsCharacter) {
    Utf8Text text(u"x中y");
    EXPECT_EQ(text.utf16Offset(2), 1u);
    EXPECT_EQ(text.utf16Offset(3), 1u);
    EXPECT_EQ(text.utf16Offset(4), 2u);
}

class ParagraphLayoutTest : public ::testing::Test {
protected:
    // Kept as a member because settings() passes on this font's Pango description; the font lives
    // as long as the test that uses it.
    Font font =
        *Font::make(FontDescriptor("DejaVu Sans", FontWeight::regular, FontSlant::upright), 12);
    // Base settings for a column 100 points wide. The tests change the returned copy when they
    // need another width or an insertion.
    ParagraphSettings settings() const {
        ParagraphSettings s;
        s.width = 100;
        s.baseFont = font.pangoDescription();
        return s;
    }
};

TEST_F(ParagraphLayoutTest, LinesCoverTheTextAndHitTestingRoundTrips) {
    // The ö and the emoji make UTF-16 offsets and UTF-8 bytes drift apart, so a mix-up of the two
    // would show in the positions after them.
    std::u16string text = u"Wörds wrap at the width: \U0001F600 emoji, done.";
    ParagraphLayout layout(sharedTypesettingContext(), text, {}, settings());
    ASSERT_GT(layout.lines().size(), 1u);
    std::size_t covered = 0;
    for (std::size_t i = 0; i < layout.lines().size(); ++i) {
        const ParagraphLine& line = layout.lines()[i];
        // Lines must join without gap or overlap: each starts where the lengths before it add up
        // to. Spaces at a wrap therefore have to belong to a line as well.
        EXPECT_EQ(line.start, covered);
        covered += line.length;
        // Half a point of slack over the width of 100.
        EXPECT_LE(line.x + line.width, 100.5);
        // The character under the middle of each character's box is that character.
        for (std::size_t k = line.start; k < line.start + line.length; ++k) {
            if (k > 0 && text[k - 1] >= 0xD800 && text[k - 1] <= 0xDBFF)
                continue; // the second unit of a pair
            auto span = layout.spanOnLine(i, k, k + 1);
            if (!span)
                continue;
            // Starts outside the range 0 to 1, so a fraction that is never written fails the check
            // below.
            double fraction = -1;
            EXPECT_EQ(layout.characterAtX(i, (span->first + span->second) / 2, &fraction), k);
            EXPECT_NEAR(fraction, 0.5, 0.05);
            // This text runs left to right, so the caret before a character stands at the first
            // edge of its span.
            EXPECT_NEAR(layout.xForOffset(i, k), span->first, 0.01);
        }
    }
    EXPECT_EQ(covered, text.size());
}

TEST_F(ParagraphLayoutTest, ALineSeparatorBreaksTheLineAndTheCaretStaysBeforeIt) {
    std::u16string text = u"one\u2028two";
    ParagraphSettings s = settings();
    // A negative width turns wrapping off, which leaves the separator as the sole cause of a
    // second line.
    s.width = -1;
    ParagraphLayout layout(sharedTypesettingContext(), text, {}, s);
    ASSERT_EQ(layout.lines().size(), 2u);
    EXPECT_EQ(layout.lines()[1].start, 4u);
    // The x of 500 lies far to the right of both lines. The separator is unit 3, so the first line
    // answers 3, before it; 4 would already be the start of the next line. The second line answers
    // 7, the end of the text.
    EXPECT_EQ(layout.offsetForX(0, 500), 3u);
    EXPECT_EQ(layout.offsetForX(1, 500), 7u);
}

TEST_F(ParagraphLayoutTest, AShapeRunReservesItsBoxOnTheLine) {
    std::u16string text = u"a\uFFFCb";
    ParagraphRun run;
    run.start = 1;
    run.length = 1;
    // Width 30, ascent 40 and descent 5, as the checks on the line and on the span show.
    run.shape = ParagraphRun::Shape{30, 40, 5};
    ParagraphLayout layout(sharedTypesettingContext(), text, {run}, settings());
    ASSERT_EQ(layout.lines().size(), 1u);
    EXPECT_NEAR(layout.lines()[0].ascent, 40, 0.01);
    // The descender is negative, hence the minus sign. Below the baseline the line takes the
    // larger of the shape's 5 and the font's own depth.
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
    // Without a width limit a piece stays on one line, which gives the width of its characters
    // alone.
    ParagraphSettings alone = settings();
    alone.width = -1;
    for (const std::u16string& text : texts) {
        for (const double width : {30.0, 70.0}) {
            ParagraphSettings narrow = settings();
            narrow.width = width;
            const ParagraphLayout layout(sharedTypesettingContext(), text, {}, narrow);
            // Without a break there would be no place for a hyphen and the comparison would prove
            // nothing.
            ASSERT_GT(layout.lines().size(), 1u);
            for (const ParagraphLine& line : layout.lines()) {
                const std::u16string_view piece =
                    std::u16string_view(text).substr(line.start, line.length);
                const ParagraphLayout single(sharedTypesettingContext(), piece, {}, alone);
                ASSERT_EQ(single.lines().size(), 1u);
                // A drawn hyphen would widen the line by its own advance, well above the tolerance
                // of a quarter point.
                EXPECT_NEAR(line.width, single.lines()[0].width, 0.25)
                    << utf8FromUTF16(piece) << " at width " << width;
            }
        }
    }
}

// Colours, underlines and strikethrough are drawn from the layout's own runs, line by line, not
// from attributes Pango holds for the whole paragraph. A styled paragraph over several lines is
// drawn pixel for pixel as a Pango layout holding every attribute draws it, and its lines break
// at the same places.
TEST_F(ParagraphLayoutTest, DecoratedRunsDrawAsAPangoLayoutHoldingTheirAttributesDrawsThem) {
    const Font bold =
        *Font::make(FontDescriptor("DejaVu Sans", FontWeight::bold, FontSlant::upright), 12);
    const std::u16string text = u"Plain *red* and underlined, struck through, bold across a "
                                u"break, two blues side by side, translucent end.";
    using Colour = std::array<std::uint16_t, 4>;
    // The style of one stretch of the text, in UTF-16 offsets. The same values reach
    // ParagraphLayout as runs and the reference layout as Pango attributes.
    struct Look {
        std::size_t start, length;
        std::optional<Colour> foreground;
        bool underline = false, strikethrough = false, bold = false;
    };
    // Must be in ascending order without overlap, because the loop below only moves forward. The
    // two blue looks meet at 72 with equal styles, so a join between like neighbours is drawn too.
    // The bold look ends at 61, inside the word "break".
    const std::vector<Look> looks = {
        {6, 5, Colour{65535, 0, 0, 65535}},
        {16, 10, std::nullopt, true},
        {28, 14, Colour{0, 30000, 0, 65535}, false, true},
        {44, 17, std::nullopt, false, false, true},
        {63, 9, Colour{0, 0, 65535, 65535}, true},
        {72, 10, Colour{0, 0, 65535, 65535}, true},
        {95, 16, Colour{0, 0, 0, 20000}, false, true},
    };
    std::vector<ParagraphRun> runs;
    std::size_t at = 0;
    for (const Look& look : looks) {
        // Text before a look gets a run without a style. The first look starts at 6, so {0, 6}
        // precedes it; the second blue look starts where the first ended and gets none.
        if (look.start > at)
            runs.push_back({at, look.start - at});
        ParagraphRun run{look.start, look.length};
        run.foreground = look.foreground;
        run.underline = look.underline;
        run.strikethrough = look.strikethrough;
        if (look.bold)
            run.font = bold.pangoDescription();
        runs.push_back(run);
        at = look.start + look.length;
    }
    runs.push_back({at, text.size() - at});
    ParagraphSettings s = settings();
    s.width = 150;
    s.insertion = u"typed";
    // Offset 20 lies inside the underlined look from 16 to 26, so the typed text splits a styled
    // run.
    s.insertionOffset = 20;
    const ParagraphLayout layout(sharedTypesettingContext(), text, runs, s);
    ASSERT_GT(layout.lines().size(), 4u);

    // The same paragraph as one Pango layout holding all of its attributes.
    const Utf8Text utf8(text, s.insertionOffset, s.insertion);
    // Uses the same context as the layout under test, so both shape text with the same fonts and
    // resolution.
    PangoLayout* whole = pango_layout_new(sharedTypesettingContext());
    pango_layout_set_font_description(whole, font.pangoDescription());
    pango_layout_set_text(whole, utf8.bytes().data(), int(utf8.bytes().size()));
    PangoAttrListPtr attributes = newPangoAttributes();
    // Pango attributes carry byte ranges, so callers convert before they pass start and end. The
    // list takes ownership of the attribute on insertion, and nothing here frees it.
    auto add = [&](PangoAttribute* attribute, std::size_t start, std::size_t end) {
        attribute->start_index = guint(start);
        attribute->end_index = guint(end);
        pango_attr_list_insert(attributes.get(), attribute);
    };
    for (const ParagraphRun& run : runs) {
        const std::size_t start = utf8.byteOffset(run.start);
        const std::size_t end = run.start + run.length >= text.size()
                                    ? utf8.bytes().size()
                                    : utf8.byteOffset(run.start + run.length);
        if (run.font)
            add(pango_attr_font_desc_new(run.font), start, end);
        if (run.foreground) {
            const Colour& c = *run.foreground;
            // The foreground attribute has no alpha, so the fourth component needs an attribute of
            // its own. Without it the translucent end would be opaque in the reference.
            add(pango_attr_foreground_new(c[0], c[1], c[2]), start, end);
            add(pango_attr_foreground_alpha_new(c[3]), start, end);
        }
        if (run.strikethrough)
            add(pango_attr_strikethrough_new(TRUE), start, end);
        if (run.underline)
            add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    }
    // The insertion's start and size are already in bytes. It is underlined in the reference as
    // text being typed.
    add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), utf8.insertionStart(),
        utf8.insertionStart() + utf8.insertionBytes());
    pango_layout_set_attributes(whole, attributes.get());
    pango_layout_set_width(whole, pangoFromPoints(s.width));
    pango_layout_set_wrap(whole, PANGO_WRAP_WORD_CHAR);
    // The reference drawing below indexes layout.lines() while it steps through Pango's lines, so
    // unequal counts must stop the test before that.
    ASSERT_EQ(pango_layout_get_line_count(whole), int(layout.lines().size()));

    const int width = 200;
    const int height = 200;
    // Paints an opaque white ground, sets black as the default colour, lets the callback draw, and
    // returns the raw bytes.
    auto draw = [&](auto&& drawLines) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        drawLines(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The bytes belong to the surface, so they are copied before it is destroyed.
        std::vector<unsigned char> pixels(data,
                                          data + cairo_image_surface_get_stride(surface) * height);
        cairo_surface_destroy(surface);
        return pixels;
    };
    const auto drawn = draw([&](cairo_t* cr) {
        for (std::size_t i = 0; i < layout.lines().size(); ++i) {
            const ParagraphLine& line = layout.lines()[i];
            // The y passed is the baseline: the line's top plus its ascent, 10 down from the
            // image's edge. Both drawings use the same 10.3 across, since another fraction would
            // change the antialiasing.
            layout.drawLine(cr, i, 10.3, 10 + line.top + line.ascent);
        }
    });
    const auto expected = draw([&](cairo_t* cr) {
        PangoLayoutIter* iter = pango_layout_get_iter(whole);
        std::size_t i = 0;
        // A Pango layout has at least one line and a new iterator stands on it, so the body runs
        // before the first advance.
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const ParagraphLine& line = layout.lines()[i++];
            EXPECT_EQ(pango_layout_iter_get_line_readonly(iter)->start_index,
                      int(utf8.byteOffset(line.start)));
            EXPECT_NEAR(pointsFromPango(logical.width), line.width, 1e-9);
            // Pango draws a line from the current point, taken as the left end of its baseline.
            cairo_move_to(cr, 10.3 + pointsFromPango(logical.x),
                          10 + pointsFromPango(pango_layout_iter_get_baseline(iter)));
            pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
    });
    g_object_unref(whole);
    // Counts bytes, not pixels: one wrong pixel can add up to four.
    std::size_t differing = 0;
    for (std::size_t k = 0; k < drawn.size(); ++k)
        differing += drawn[k] != expected[k] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    // Something styled was drawn: red, green and blue pixels are all there.
    auto hasPixel = [&](auto&& test) {
        for (std::size_t k = 0; k + 3 < drawn.size(); k += 4)
            if (test(drawn[k + 2], drawn[k + 1], drawn[k])) // ARGB32: B, G, R, A in memory
                return true;
        return false;
    };
    EXPECT_TRUE(hasPixel([](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }));
    // The green look has 30000 of 65535, about 117 of 255, hence the limit of 60 and not 200 as
    // for red and blue. The translucent black turns grey on white, with equal channels, and passes
    // none of the three tests.
    EXPECT_TRUE(hasPixel([](int r, int g, int b) { return g > 60 && r < 40 && b < 40; }));
    EXPECT_TRUE(hasPixel([](int r, int g, int b) { return b > 200 && r < 60 && g < 60; }));
}

// Positions on a line are counted from the line's start, not the paragraph's, and are exactly
// Pango's: every offset of every line of mixed texts (marks, emoji, right-to-left, tabs, an
// attachment, an insertion) answers what pango_layout_line_index_to_x answers.
TEST_F(ParagraphLayoutTest, PositionsOnALineAreThoseOfPango) {
    struct Text {
        std::u16string text;
        std::vector<ParagraphRun> runs;
        std::u16string insertion;
    };
    ParagraphRun shape{14, 1};
    shape.shape = ParagraphRun::Shape{20, 10, 2};
    const Text texts[] = {
        {u"Cafe\u0301 na\u00efve \U0001F600\U0001F44D\U0001F3FD words and more words wrap", {}, {}},
        {u"English \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD then "
         u"\u0645\u0631\u062D\u0628\u0627 end",
         {},
         {}},
        {u"tab\there and\tthere \uFFFC object in the middle of a line", {shape}, {}},
        {u"typing happens inside this paragraph here", {}, u"\u3042\u3044"},
    };
    for (const Text& t : texts) {
        ParagraphSettings s = settings();
        s.insertion = t.insertion;
        // Matters for the last text, where the two kana go in before "happens". The others have an
        // empty insertion.
        s.insertionOffset = 7;
        std::vector<ParagraphRun> runs = t.runs;
        // Surrounds the given run with plain ones so that the runs cover the text: {0, 14}, {14,
        // 1}, and from 15 to the end.
        if (!runs.empty()) {
            std::vector<ParagraphRun> all{{0, runs[0].start}};
            all.push_back(runs[0]);
            all.push_back({runs[0].start + 1, t.text.size() - runs[0].start - 1});
            runs = all;
        }
        const ParagraphLayout layout(sharedTypesettingContext(), t.text, runs, s);
        ASSERT_GT(layout.lines().size(), 1u) << utf8FromUTF16(t.text);
        const Utf8Text utf8(t.text, s.insertionOffset, s.insertion);
        // This is the layout's own Pango layout, so its line breaks are the same and the lines can
        // be walked in step.
        PangoLayoutIter* iter = pango_layout_get_iter(layout.pangoLayout());
        for (std::size_t i = 0; i < layout.lines().size(); ++i, pango_layout_iter_next_line(iter)) {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            const ParagraphLine& ours = layout.lines()[i];
            // The end offset is included, since a caret can stand there too. On a wrapped line it
            // is also the start of the next one.
            for (std::size_t k = ours.start; k <= ours.start + ours.length; ++k) {
                const int index =
                    k >= t.text.size() ? int(utf8.bytes().size()) : int(utf8.byteOffset(k));
                int x = 0;
                pango_layout_line_index_to_x(line, index, FALSE, &x);
                // Compared exactly: Pango's x counts from the line's start, and ours.x moves it to
                // the line's place in the paragraph.
                EXPECT_EQ(layout.xForOffset(i, k), ours.x + pointsFromPango(x))
                    << utf8FromUTF16(t.text) << " line " << i << " offset " << k;
                // The fraction through the character under the middle of its box.
                if (k < ours.start + ours.length) {
                    // In right-to-left text the trailing edge lies left of the leading one. The
                    // mean is the middle either way, and the width test takes the absolute value.
                    int leading = 0, trailing = 0;
                    pango_layout_line_index_to_x(line, index, FALSE, &leading);
                    pango_layout_line_index_to_x(line, index, TRUE, &trailing);
                    // The difference is in Pango units, so this passes over characters with
                    // practically no width of their own.
                    if (std::abs(trailing - leading) < 4)
                        continue;
                    const double middle = ours.x + pointsFromPango((leading + trailing) / 2);
                    double fraction = -1;
                    // The returned offset is not compared, because two offsets can share a box:
                    // both units of a surrogate pair convert to the same byte.
                    layout.characterAtX(i, middle, &fraction);
                    EXPECT_NEAR(fraction, 0.5, 0.05) << " line " << i << " offset " << k;
                }
            }
        }
        pango_layout_iter_free(iter);
    }
}

} // namespace
} // namespace platform
