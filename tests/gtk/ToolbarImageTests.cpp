/*
 * Checks how a toolbar image becomes a GdkTexture: which theme icon a symbol maps to, the pixel
 * size for a size in points and a scale, the ink colour per appearance, the fitting of a picture,
 * and the sizes that give no texture. The drawing tests download the texture into Pixels and judge
 * it by counting opaque pixels and averaging their brightness, so small differences in
 * antialiasing do not matter. The caller owns the texture it gets and releases it with
 * g_object_unref.
 */
#include "platform/gtk/ToolbarImage.hpp"

#include "support/Fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The texture's pixels as Cairo's premultiplied native-endian ARGB words, row after row.
struct Pixels {
    explicit Pixels(GdkTexture* texture)
        : width(gdk_texture_get_width(texture)), height(gdk_texture_get_height(texture)),
          words(std::size_t(width) * std::size_t(height)) {
        gdk_texture_download(texture, reinterpret_cast<guchar*>(words.data()),
                             std::size_t(width) * 4);
    }
    std::uint32_t at(int x, int y) const { return words[std::size_t(y * width + x)]; }
    static int alpha(std::uint32_t word) { return int(word >> 24); }
    // Opaque pixels in the rows [top, bottom).
    int opaqueInRows(int top, int bottom) const {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; ++x)
                count += alpha(at(x, y)) > 128;
        return count;
    }
    // The mean brightness (0...255) of the pixels that are more than half opaque.
    double meanBrightnessOfInk() const {
        double sum = 0;
        int count = 0;
        for (std::uint32_t word : words) {
            int a = alpha(word);
            // Faint edge pixels are left out: they come from antialiasing, and dividing by a small
            // alpha would magnify the rounding of the premultiplied value. This also keeps a zero
            // alpha out of the division below.
            if (a <= 128)
                continue;
            // Unpremultiplied green is a fair stand-in for brightness of a grey.
            sum += double((word >> 8) & 0xff) * 255 / a;
            ++count;
        }
        // Without ink the answer is -1, outside the range of a real mean, instead of a division by
        // zero.
        return count ? sum / count : -1;
    }
    // Declared before words, since members are initialised in this order and words takes its size
    // from both.
    int width, height;
    std::vector<std::uint32_t> words;
};

} // namespace

TEST(ToolbarImage, SymbolsMapToTheIconThemeOrToNothing) {
    struct Case {
        const char* symbol;
        const char* icon; // null: drawn instead
    };
    const Case cases[] = {
        {"pencil", "document-edit-symbolic"},
        {"eye", "view-reveal-symbolic"},
        {"list.bullet.indent", "view-list-symbolic"},
        {"photo", "image-x-generic-symbolic"},
        {"no.such.symbol", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const char* icon = themeIconNameForSymbol(c.symbol);
        if (c.icon)
            EXPECT_STREQ(icon, c.icon) << c.symbol;
        else
            EXPECT_EQ(icon, nullptr) << c.symbol;
    }
}

TEST(ToolbarImage, ASymbolIsDrawnIntoATextureAtTheScaleInTheLabelColour) {
    std::optional<Image> pencil = Image::systemSymbol("pencil");
    ASSERT_TRUE(pencil);
    GdkTexture* light = textureForImage(*pencil, 16, 2, Appearance::light());
    GdkTexture* dark = textureForImage(*pencil, 16, 2, Appearance::dark());
    ASSERT_TRUE(light && dark);
    Pixels lightPixels(light), darkPixels(dark);
    // 16 points at scale 2 make 32 device pixels a side.
    EXPECT_EQ(lightPixels.width, 32);
    EXPECT_EQ(lightPixels.height, 32);
    EXPECT_GT(lightPixels.opaqueInRows(0, 32), 20) << "the symbol was drawn";
    EXPECT_EQ(Pixels::alpha(lightPixels.at(0, 0)), 0) << "around it stays clear";
    // Dark text on a light header bar and light text on a dark one.
    EXPECT_LT(lightPixels.meanBrightnessOfInk(), 100);
    EXPECT_GT(darkPixels.meanBrightnessOfInk(), 155);
    g_object_unref(light);
    g_object_unref(dark);
}

TEST(ToolbarImage, APictureKeepsItsProportionsCentredInTheSquare) {
    // 24 × 16 points: fitted into 12 × 12 it is 12 × 8, with 2 clear points above and below.
    std::optional<Image> picture = Image::fromFile(testsupport::fixturePath("images/picture.png"));
    ASSERT_TRUE(picture);
    GdkTexture* texture = textureForImage(*picture, 12, 1);
    ASSERT_TRUE(texture);
    Pixels pixels(texture);
    ASSERT_EQ(pixels.width, 12);
    EXPECT_EQ(pixels.opaqueInRows(0, 2), 0);
    EXPECT_EQ(pixels.opaqueInRows(10, 12), 0);
    // Rows 3 to 8 only: rows 2 and 9 are the picture's edges, where scaling may blend it with the
    // clear area. 6 rows of 12 pixels make 72.
    EXPECT_EQ(pixels.opaqueInRows(3, 9), 12 * 6) << "the picture covers the middle rows";
    g_object_unref(texture);
}

TEST(ToolbarImage, NoTextureForANonPositiveSizeOrScale) {
    std::optional<Image> eye = Image::systemSymbol("eye");
    ASSERT_TRUE(eye);
    EXPECT_EQ(textureForImage(*eye, 0, 2), nullptr);
    EXPECT_EQ(textureForImage(*eye, -4, 2), nullptr);
    EXPECT_EQ(textureForImage(*eye, 16, 0), nullptr);
    // NaN compares false with everything, so a plain "size <= 0" check would let it through.
    EXPECT_EQ(textureForImage(*eye, std::nan(""), 1), nullptr);
}
