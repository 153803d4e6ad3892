/*
 * Checks how FontVariants::font() adds traits to a font and what it leaves in its cache. A request
 * that adds nothing returns the font itself and stores nothing. Any other request tested here is
 * stored under the base font's name, its size and the union of old and new traits, even when no
 * matching face exists. The expected names require DejaVu Sans and DejaVu Sans Mono as the system
 * fonts.
 */
#include "core/render/FontVariants.hpp"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

using platform::Font;
using platform::FontDescriptor;
using platform::FontSlant;
namespace FontTrait = platform::FontTrait;
using platform::FontWeight;
using quillmere::FontVariants;

TEST(FontVariants, AddsNothingAlreadyThere) {
    FontVariants variants;
    const auto italic =
        Font::make(Font::systemFont(15).fontDescriptor().withSymbolicTraits(FontTrait::italic), 15);
    ASSERT_TRUE(italic);
    EXPECT_TRUE(variants.font(*italic, FontTrait::italic).isIdenticalTo(*italic));
    const Font semibold = Font::systemFont(19, FontWeight::semibold);
    // Semibold already counts as bold, so asking for bold must not replace it with a heavier face.
    EXPECT_TRUE(variants.font(semibold, FontTrait::bold).isIdenticalTo(semibold));
    EXPECT_TRUE(variants.font(semibold, 0).isIdenticalTo(semibold));
    // All three requests above return before anything is cached.
    EXPECT_TRUE(variants.cache.empty());
}

TEST(FontVariants, CachesByNameSizeAndTraits) {
    FontVariants variants;
    const Font regular = Font::systemFont(15);
    const Font bold = variants.font(regular, FontTrait::bold);
    EXPECT_EQ(bold.fontName(), "DejaVuSans-Bold");
    EXPECT_EQ(bold.pointSize(), 15);
    EXPECT_TRUE(variants.font(regular, FontTrait::bold).isIdenticalTo(bold));
    ASSERT_EQ(variants.cache.size(), 1u);
    EXPECT_EQ(variants.cache.begin()->first,
              (FontVariants::Key{"DejaVuSans", 15, FontTrait::bold}));

    // Same name and traits but size 17 instead of 15, so this is a second entry.
    variants.font(regular.withSize(17), FontTrait::bold);
    EXPECT_EQ(variants.cache.size(), 2u);

    // Italic added to bold gives bold italic, under the united traits.
    const Font boldItalic = variants.font(bold, FontTrait::italic);
    EXPECT_EQ(boldItalic.fontName(), "DejaVuSans-BoldOblique");
    // The key names the font passed in, which is already the bold face, not the regular one it
    // came from.
    EXPECT_EQ(variants.cache.count({"DejaVuSans-Bold", 15, FontTrait::bold | FontTrait::italic}),
              1u);

    // A monospaced font keeps its family and its monospace trait in the key.
    const Font mono = Font::monospacedSystemFont(14, FontWeight::regular);
    EXPECT_EQ(variants.font(mono, FontTrait::bold).fontName(), "DejaVuSansMono-Bold");
    EXPECT_EQ(variants.cache.count({"DejaVuSansMono", 14, FontTrait::monoSpace | FontTrait::bold}),
              1u);
}

TEST(FontVariants, KeysCompareSizesAsNumbers) {
    const FontVariants::Key plus{"A", 0.0, 2};
    const FontVariants::Key minus{"A", -0.0, 2};
    // The two zeros compare equal but differ in their bits, so a hash taken over raw bytes would
    // break the rule that equal keys hash alike.
    EXPECT_EQ(plus, minus);
    EXPECT_EQ(FontVariants::KeyHash()(plus), FontVariants::KeyHash()(minus));
    EXPECT_NE(plus, (FontVariants::Key{"A", 0.0, 1}));
    EXPECT_NE(plus, (FontVariants::Key{"B", 0.0, 2}));
}

TEST(FontVariants, MissingFaceGivesAndCachesTheBase) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Math TeX Gyre"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    // Read before the set is destroyed below, since nfont lives inside it.
    const bool installed = fonts && fonts->nfont > 0;
    FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!installed)
        GTEST_SKIP() << "fonts-dejavu-extra is not installed";

    // This family has a single regular face.
    const auto face = Font::make(
        FontDescriptor("DejaVu Math TeX Gyre", FontWeight::regular, FontSlant::upright), 15);
    ASSERT_TRUE(face);
    const Font math = *face;
    FontVariants variants;
    EXPECT_TRUE(variants.font(math, FontTrait::bold).isIdenticalTo(math));
    ASSERT_EQ(variants.cache.size(), 1u);
    // The key records the traits asked for, although the stored font is not bold. That lets the
    // repeated request below find the entry, and the size stays at 1.
    EXPECT_EQ(variants.cache.begin()->first.traits, FontTrait::bold);
    EXPECT_TRUE(variants.cache.begin()->second.isIdenticalTo(math));
    EXPECT_TRUE(variants.font(math, FontTrait::bold).isIdenticalTo(math));
    EXPECT_EQ(variants.cache.size(), 1u);
}
