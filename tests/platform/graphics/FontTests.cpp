/*
 * Checks which faces fonts resolve to, how fonts compare, and how text is measured with them. A
 * font comes either from the system font functions, which always give one, or from a descriptor
 * through Font::make, which gives nullopt if no real face fits. Expected names depend on the
 * installed DejaVu fonts, while metrics and widths are checked by ranges and ratios. Measuring
 * takes UTF-16 text with one font or with runs of fonts, and the last test covers the mapping from
 * UTF-16 positions to UTF-8 byte offsets.
 */
#include "platform/graphics/Font.hpp"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

using platform::Font;
using platform::FontDescriptor;
using platform::FontSlant;
using platform::FontWeight;
namespace FontTrait = platform::FontTrait;

namespace {

// The tests run with fonts-dejavu-core: fontconfig resolves sans-serif and monospace to
// DejaVu Sans and DejaVu Sans Mono.
struct SystemFontCase {
    const char* name;
    Font font;
    const char* family;
    // Tells the face apart within a family: regular and bold share the family "DejaVu Sans" but
    // are "DejaVuSans" and "DejaVuSans-Bold" here.
    const char* fontName;
    // Compared as a whole, so an unexpected extra trait fails the case just as a missing one does.
    platform::SymbolicTraits traits;
};

bool familyInstalled(const char* family) {
    // The name is parsed as a fontconfig pattern, so a family containing a hyphen, colon or comma
    // would need escaping.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // FcFontList returns only fonts that match the pattern, whereas FcFontMatch would substitute
    // the nearest one and make every family look installed. The null config means the current one.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    // Read before the set is destroyed. The set, the object set and the pattern are each owned
    // here and released separately.
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

TEST(Font, SystemFonts) {
    const SystemFontCase cases[] = {
        {"system", Font::systemFont(15), "DejaVu Sans", "DejaVuSans", 0},
        {"system bold", Font::systemFont(15, FontWeight::bold), "DejaVu Sans", "DejaVuSans-Bold",
         FontTrait::bold},
        // Semibold counts as bold; DejaVu has no semibold face and uses its bold one.
        {"system semibold", Font::systemFont(19, FontWeight::semibold), "DejaVu Sans",
         "DejaVuSans-Bold", FontTrait::bold},
        {"mono", Font::monospacedSystemFont(14, FontWeight::regular), "DejaVu Sans Mono",
         "DejaVuSansMono", FontTrait::monoSpace},
        {"mono semibold", Font::monospacedSystemFont(11, FontWeight::semibold), "DejaVu Sans Mono",
         "DejaVuSansMono-Bold", FontTrait::monoSpace | FontTrait::bold},
        {"digits", Font::monospacedDigitSystemFont(15, FontWeight::regular), "DejaVu Sans",
         "DejaVuSans", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.font.familyName(), c.family);
        EXPECT_EQ(c.font.fontName(), c.fontName);
        EXPECT_EQ(c.font.symbolicTraits(), c.traits);
    }
    // The digits font has the same face and traits as the system font, so the tabular figures
    // feature is the only thing that sets it apart.
    EXPECT_EQ(Font::monospacedDigitSystemFont(15, FontWeight::regular).fontFeatures(), "tnum");
    EXPECT_EQ(Font::systemFont(15).fontFeatures(), "");
}

TEST(Font, MetricsAreSane) {
    for (double size : {8.0, 15.0, 29.0}) {
        const Font font = Font::systemFont(size);
        EXPECT_EQ(font.pointSize(), size);
        EXPECT_GT(font.ascender(), 0.7 * size);
        EXPECT_LT(font.ascender(), 1.2 * size);
        // The descender is negative, as it is measured from the baseline upwards.
        EXPECT_LT(font.descender(), 0);
        EXPECT_GT(font.descender(), -0.5 * size);
        EXPECT_GE(font.leading(), 0);
        // Metrics scale with the size (no hinting to whole pixels).
        EXPECT_NEAR(font.lineHeight() / size, Font::systemFont(100).lineHeight() / 100, 1e-3);
    }
}

TEST(Font, UnusableSizesBecomeTheDefault) {
    // NaN needs its own case because every ordered comparison with it is false, so a plain test
    // for size <= 0 would let it through.
    for (double size : {0.0, -3.0, std::nan("")})
        EXPECT_EQ(Font::systemFont(size).pointSize(), Font::defaultSize);
    EXPECT_EQ(Font(), Font::systemFont(Font::defaultSize));
}

TEST(Font, EqualityByDescriptionAndSize) {
    // The two fonts are built separately, so equality has to come from their description and size
    // and not from being the same object.
    EXPECT_EQ(Font::systemFont(15), Font::systemFont(15));
    EXPECT_TRUE(Font::systemFont(15).isIdenticalTo(Font::systemFont(15)));
    EXPECT_NE(Font::systemFont(15), Font::systemFont(16));
    EXPECT_NE(Font::systemFont(15), Font::systemFont(15, FontWeight::semibold));
    // Tabular figures make another font even though the face is the same.
    EXPECT_NE(Font::systemFont(15), Font::monospacedDigitSystemFont(15, FontWeight::regular));
    EXPECT_EQ(Font::systemFont(15).withSize(13.5), Font::systemFont(13.5));
    // Equal fonts must hash alike, or lookups in hashed containers would miss them.
    EXPECT_EQ(Font::systemFont(15).hash(), Font::systemFont(15).hash());
}

TEST(Font, DescriptorTraitsYieldRealFaces) {
    struct Case {
        const char* name;
        platform::SymbolicTraits traits;
        const char* fontName;
    };
    const Case cases[] = {
        {"bold", FontTrait::bold, "DejaVuSans-Bold"},
        {"italic", FontTrait::italic, "DejaVuSans-Oblique"},
        {"bold italic", FontTrait::bold | FontTrait::italic, "DejaVuSans-BoldOblique"},
        {"neither", 0, "DejaVuSans"},
    };
    const Font base = Font::systemFont(15);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The traits passed in replace the bold and italic state, and the face is then looked up
        // anew. An optional comes back because that lookup can fail.
        auto font = Font::make(base.fontDescriptor().withSymbolicTraits(c.traits), 15);
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(font->fontName(), c.fontName);
        // The mask leaves bold and italic only, so other traits a face may report do not disturb
        // the comparison.
        EXPECT_EQ(font->symbolicTraits() & (FontTrait::bold | FontTrait::italic), c.traits);
        EXPECT_EQ(font->pointSize(), 15);
    }
    // Removing bold from a bold font goes back to the regular weight; a semibold font asked
    // for bold keeps its weight.
    const Font semibold = Font::systemFont(15, FontWeight::semibold);
    EXPECT_EQ(semibold.fontDescriptor().withSymbolicTraits(0).weight(), FontWeight::regular);
    EXPECT_EQ(semibold.fontDescriptor().withSymbolicTraits(FontTrait::bold).weight(),
              FontWeight::semibold);
}

TEST(Font, NoFontForAMissingFace) {
    // DejaVu Math TeX Gyre has a single regular face.
    if (!familyInstalled("DejaVu Math TeX Gyre"))
        GTEST_SKIP() << "fonts-dejavu-extra is not installed";
    const FontDescriptor regular("DejaVu Math TeX Gyre", FontWeight::regular, FontSlant::upright);
    auto font = Font::make(regular, 15);
    // The regular face has to be found first, otherwise the refusals below could just mean that
    // the family is unknown.
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->familyName(), "DejaVu Math TeX Gyre");
    // A missing bold or italic is reported as nullopt: neither the regular face nor another family
    // takes its place.
    EXPECT_FALSE(Font::make(regular.withSymbolicTraits(FontTrait::bold), 15).has_value());
    EXPECT_FALSE(Font::make(regular.withSymbolicTraits(FontTrait::italic), 15).has_value());
}

TEST(Font, MeasuresText) {
    const Font sans = Font::systemFont(15);
    const Font mono = Font::monospacedSystemFont(15, FontWeight::regular);
    EXPECT_EQ(platform::measureText(u"", sans).width, 0);
    EXPECT_LT(platform::measureText(u"iiii", sans).width,
              platform::measureText(u"MMMM", sans).width);
    // In a monospaced font the narrow and the wide letters advance equally, so four of either give
    // the same width.
    EXPECT_DOUBLE_EQ(platform::measureText(u"iiii", mono).width,
                     platform::measureText(u"MMMM", mono).width);
    // Both texts end in a space, so the doubled width below comes out only if trailing spaces are
    // counted.
    const auto one = platform::measureText(u"word ", sans);
    const auto two = platform::measureText(u"word word ", sans);
    EXPECT_NEAR(two.width, 2 * one.width, 0.01);
    EXPECT_NEAR(one.height, sans.lineHeight(), 1.0);
    // Larger fonts measure wider; bold is wider than regular.
    EXPECT_GT(platform::measureText(u"word", Font::systemFont(30)).width, 1.9 * one.width * 0.8);
    EXPECT_GT(platform::measureText(u"word", Font::systemFont(15, FontWeight::bold)).width,
              platform::measureText(u"word", sans).width);
    // Ill-formed UTF-16 does not stop measuring.
    EXPECT_GT(platform::measureText(std::u16string(1, char16_t(0xD800)) + u"a", sans).width, 0);
}

TEST(Font, MeasuresRunsInTheirOwnFonts) {
    const Font small = Font::systemFont(10);
    const Font large = Font::systemFont(30);
    using platform::FontRun;
    using platform::measureText;
    // Each letter is measured alone in its own font, and the two widths add up to what the mixed
    // line should have.
    const double a = measureText(u"a", small).width;
    const double b = measureText(u"b", large).width;
    // A run's range is a start and a length in UTF-16 units, so {1, 1} covers just the "b".
    EXPECT_NEAR(measureText(u"ab", {{{0, 1}, small}, {{1, 1}, large}}).width, a + b, 0.5);
    // The line is as tall as its tallest font.
    EXPECT_NEAR(measureText(u"ab", {{{1, 1}, large}}, small).height,
                measureText(u"b", large).height, 0.5);
    // Units outside every run use the fallback; runs reaching past the text are cut.
    EXPECT_NEAR(measureText(u"ab", {{{1, 50}, large}}, small).width, a + b, 0.5);
    // The first run ends before the text starts and the second begins after its end, so neither
    // may change the width.
    EXPECT_NEAR(measureText(u"ab", {{{-5, 2}, large}, {{9, 3}, large}}, small).width,
                measureText(u"ab", small).width, 1e-9);
    // A run starting inside a surrogate pair does not split the character's bytes.
    EXPECT_GT(measureText(u"x\U0001F600y", {{{2, 2}, large}}, small).width, 0);
}

TEST(Font, UTF8OffsetsOfUTF16Positions) {
    struct Case {
        std::u16string text;
        std::vector<unsigned> offsets;
    };
    // There is one offset for each UTF-16 unit and a last one for the end of the text. In "é€" the
    // characters take 2 and 3 bytes, which gives 0, 2, 5. Both halves of a surrogate pair share
    // the offset where the character starts, so the 4-byte emoji gives 1, 1 and then 5. A lone
    // surrogate counts as the 3 bytes of its replacement, which moves the offset from 1 to 4.
    const Case cases[] = {
        {u"", {0}},
        {u"ab", {0, 1, 2}},
        {u"é€", {0, 2, 5}},
        {u"a\U0001F600b", {0, 1, 1, 5, 6}},
        {std::u16string{u'a', char16_t(0xD800), u'b'}, {0, 1, 4, 5}}, // lone surrogate: U+FFFD
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::utf8Offsets(c.text), c.offsets);
}
