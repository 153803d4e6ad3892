#include "platform/graphics/Image.hpp"

#include "platform/graphics/GraphicsHandles.hpp"
#include "support/Fixtures.hpp"
#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using platform::Appearance;
using platform::Color;
using platform::Image;
using platform::Rect;
using platform::SymbolConfiguration;

namespace {

std::string fixture(const char* name) {
    return testsupport::fixturePath(std::string("images/") + name);
}

// A transparent ARGB canvas to draw into and read pixels back from.
class Canvas {
public:
    Canvas(int width, int height)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          cr_(cairo_create(surface_.get())) {}
    cairo_t* cr() { return cr_.get(); }
    // Premultiplied components of a pixel: alpha, red, green, blue.
    struct Pixel {
        int a, r, g, b;
    };
    Pixel at(int x, int y) {
        cairo_surface_flush(surface_.get());
        const auto* row = cairo_image_surface_get_data(surface_.get()) +
                          y * cairo_image_surface_get_stride(surface_.get());
        const uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
        return {int(v >> 24), int(v >> 16 & 0xff), int(v >> 8 & 0xff), int(v & 0xff)};
    }
    int paintedPixels() {
        int count = 0;
        for (int y = 0; y < cairo_image_surface_get_height(surface_.get()); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(surface_.get()); ++x)
                count += at(x, y).a > 0;
        return count;
    }

private:
    platform::CairoSurfacePtr surface_;
    platform::CairoPtr cr_;
};

} // namespace

// Every fixture picture is red on its left half and blue on its right half.
TEST(Image, LoadsEachFormatAndDrawsItScaled) {
    struct Case {
        const char* file;
        double width, height;
    };
    const Case cases[] = {
        {"picture.png", 24, 16},  {"picture.jpg", 24, 16}, {"picture.gif", 24, 16},
        {"picture.webp", 24, 16}, {"picture.svg", 40, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto image = Image::fromFile(fixture(c.file));
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size().width, c.width);
        EXPECT_EQ(image->size().height, c.height);
        EXPECT_FALSE(image->isSymbol());

        // Drawn twice as large, offset by (10, 10).
        Canvas canvas(120, 100);
        image->draw(canvas.cr(), Rect(10, 10, 2 * c.width, 2 * c.height));
        const auto left = canvas.at(10 + int(c.width / 2), 10 + int(c.height));
        const auto right = canvas.at(10 + int(c.width * 1.5), 10 + int(c.height));
        EXPECT_EQ(left.a, 255);
        EXPECT_GT(left.r, 200);
        EXPECT_LT(left.b, 60);
        EXPECT_GT(right.b, 200);
        EXPECT_LT(right.r, 60);
        EXPECT_EQ(canvas.at(5, 5).a, 0);                                      // before the rect
        EXPECT_EQ(canvas.at(12 + int(2 * c.width), 10 + int(c.height)).a, 0); // after it
    }
}

TEST(Image, TurnsPicturesUprightAsTheirOrientationSays) {
    // turned.jpg is picture.jpg tagged "rotate 90° clockwise": red on top, blue below.
    auto image = Image::fromFile(fixture("turned.jpg"));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size().width, 16);
    EXPECT_EQ(image->size().height, 24);
    Canvas canvas(16, 24);
    image->draw(canvas.cr(), Rect(0, 0, 16, 24));
    EXPECT_GT(canvas.at(8, 4).r, 200);
    EXPECT_GT(canvas.at(8, 20).b, 200);
}

TEST(Image, HugePicturesKeepTheirSizeButDecodeSmaller) {
    // Wider than a Cairo surface may be.
    auto image = Image::fromFile(fixture("wide.png"));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size().width, 17000);
    EXPECT_EQ(image->size().height, 2);
    Canvas canvas(100, 2);
    image->draw(canvas.cr(), Rect(0, 0, 100, 2));
    EXPECT_GT(canvas.at(10, 1).r, 200);
    EXPECT_GT(canvas.at(90, 1).b, 200);
}

TEST(Image, DrawsWithOpacityAndNothingIntoAnEmptyRect) {
    auto image = Image::fromFile(fixture("picture.png"));
    ASSERT_TRUE(image.has_value());
    Canvas canvas(30, 20);
    image->draw(canvas.cr(), Rect(0, 0, 24, 16), Appearance::light(), 0.5);
    EXPECT_NEAR(canvas.at(4, 8).a, 128, 2);
    Canvas empty(30, 20);
    image->draw(empty.cr(), Rect(0, 0, 0, 16));
    image->draw(empty.cr(), Rect::null());
    EXPECT_EQ(empty.paintedPixels(), 0);
}

TEST(Image, NothingForFilesThatAreNotPictures) {
    for (const char* file : {"missing.png", "corrupt.png", "not-an-image.txt", "broken.svg", ""}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(Image::fromFile(fixture(file)).has_value());
    }
    EXPECT_FALSE(Image::fromFile("").has_value());
    EXPECT_FALSE(Image::fromFile(testsupport::fixturePath("images")).has_value()); // a directory
    EXPECT_FALSE(Image::fromFile("/dev/zero").has_value());                        // a device
}

TEST(Image, NothingForAPipeAndNoWaitingOnIt) {
    const testsupport::TemporaryDirectory directory;
    const std::string pipe = directory.file("pipe.png").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(Image::fromFile(pipe).has_value());
}

TEST(Image, SymbolsByName) {
    for (const char* name : {"photo", "pencil", "eye", "list.bullet.indent"}) {
        SCOPED_TRACE(name);
        auto symbol = Image::systemSymbol(name, "Label");
        ASSERT_TRUE(symbol.has_value());
        EXPECT_TRUE(symbol->isSymbol());
        EXPECT_EQ(symbol->symbolName(), name);
        EXPECT_EQ(symbol->accessibilityDescription(), "Label");
        EXPECT_GT(symbol->size().width, 0);
        EXPECT_GT(symbol->size().height, 0);

        Canvas canvas(40, 40);
        symbol->draw(canvas.cr(), Rect(2, 2, symbol->size().width, symbol->size().height));
        EXPECT_GT(canvas.paintedPixels(), 15);
    }
    EXPECT_FALSE(Image::systemSymbol("no.such.symbol").has_value());
    EXPECT_FALSE(Image::systemSymbol("").has_value());
}

TEST(Image, SymbolConfigurationSetsSizeWeightAndColour) {
    const Image photo = *Image::systemSymbol("photo");
    const Image small = photo.withSymbolConfiguration(
        SymbolConfiguration::withPointSize(13.5, platform::FontWeight::regular)
            .applying(SymbolConfiguration::withPaletteColors({Color::systemRed()})));
    const Image large = photo.withSymbolConfiguration(
        SymbolConfiguration::withPointSize(27, platform::FontWeight::regular));
    EXPECT_NEAR(large.size().width, 2 * small.size().width, 1e-9);
    EXPECT_NEAR(large.size().height, 2 * small.size().height, 1e-9);
    EXPECT_NEAR(small.size().height, 13.5, 1.5);

    // The palette colour draws the symbol, resolved in the appearance of the drawing.
    const auto strongestRed = [&](const Appearance& appearance) {
        Canvas canvas(30, 30);
        small.draw(canvas.cr(), Rect(0, 0, small.size().width, small.size().height), appearance);
        int best = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const auto p = canvas.at(x, y);
                if (p.a == 255)
                    best = std::max(best, p.r);
            }
        return best;
    };
    EXPECT_NEAR(strongestRed(Appearance::light()),
                int(Color::systemRed().resolve(Appearance::light()).red * 255), 2);
    EXPECT_NEAR(strongestRed(Appearance::dark()),
                int(Color::systemRed().resolve(Appearance::dark()).red * 255), 2);

    // Heavier weights draw more.
    const auto painted = [&](platform::FontWeight weight) {
        const Image image =
            photo.withSymbolConfiguration(SymbolConfiguration::withPointSize(20, weight));
        Canvas canvas(40, 40);
        image.draw(canvas.cr(), Rect(0, 0, image.size().width, image.size().height));
        return canvas.paintedPixels();
    };
    EXPECT_LT(painted(platform::FontWeight::light), painted(platform::FontWeight::bold));

    // A configuration does not change a picture that is not a symbol.
    auto picture = Image::fromFile(fixture("picture.png"));
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(picture
                    ->withSymbolConfiguration(
                        SymbolConfiguration::withPointSize(40, platform::FontWeight::bold))
                    .isIdenticalTo(*picture));
}
