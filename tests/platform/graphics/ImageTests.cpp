#include "platform/graphics/Image.hpp"

#include "platform/foundation/FileAccess.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "support/FifoWriter.hpp"
#include "support/Fixtures.hpp"
#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/resource.h>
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

// The process's peak resident memory so far, in bytes.
double peakMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024;
}

Image::DecodeLimit limitOf(double maxWidth, double scale = 1) {
    Image::DecodeLimit limit;
    limit.maxWidth = maxWidth;
    limit.scale = scale;
    return limit;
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
        {"picture.webp", 24, 16}, {"picture.svg", 40, 30}, {"picture-interlaced.png", 24, 16},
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

// Files of a few hundred bytes to a few kilobytes that declare enormous pictures: 12000 × 12000
// pixels of PNG (one bit a pixel, compressed), also interlaced, and an SVG of 16000 × 16000
// points whose blur filter works on pixels. Decoded for a line at most 720 points wide, each keeps
// its natural size but holds no more pixels than the line shows (at the limit's scale), and
// decoding needs far less memory than the 576 MB the whole picture would take.
TEST(Image, HostilePicturesDecodeAtTheSizeTheyAreShown) {
    struct Case {
        const char* file;
        double maxWidth, scale;
        double width, height;           // natural size, points
        double pixelWidth, pixelHeight; // decoded
    };
    const Case cases[] = {
        {"huge.png", 720, 1, 12000, 12000, 720, 720},
        {"huge.png", 720, 2, 12000, 12000, 1440, 1440},
        {"huge-interlaced.png", 720, 1, 12000, 12000, 720, 720},
        {"huge-filter.svg", 720, 1, 16000, 16000, 720, 720},
        {"huge-filter.svg", 500, 2, 16000, 16000, 1000, 1000},
    };
    const double before = peakMemory();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at scale " + std::to_string(c.scale));
        auto image = Image::fromFile(fixture(c.file), limitOf(c.maxWidth, c.scale));
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), platform::Size(c.width, c.height));
        EXPECT_EQ(image->pixelSize(), platform::Size(c.pixelWidth, c.pixelHeight));
    }
    // Far below the 576 MB the whole PNG takes: the largest picture holds 1440 × 1440 × 4 bytes
    // (8 MB); the decoder's rows, the filter's work surfaces and, under AddressSanitizer, the
    // freed memory it holds back add some more.
    EXPECT_LT(peakMemory() - before, 576e6 / 4);
}

// The bytes of a file, base64-encoded.
std::string base64Of(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr))
        return {};
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(contents), length);
    std::string result = encoded;
    g_free(encoded);
    g_free(contents);
    return result;
}

// librsvg decodes the pictures an SVG embeds whole, at their own size, however small it draws
// them: an SVG that embeds the 12000 × 12000 PNG is not loaded, nor one that hides a reference in
// an entity. One that names the PNG's file, directly, through another SVG or through itself, is
// loaded without it (nothing the SVG names outside itself is), and one that embeds small
// pictures is loaded with them.
TEST(Image, NothingForAnSVGReferringToHugePictures) {
    const testsupport::TemporaryDirectory directory;
    const std::string folder = directory.path().string();
    const auto write = [&](const std::string& name, const std::string& text) {
        ASSERT_TRUE(g_file_set_contents((folder + "/" + name).c_str(), text.c_str(), -1, nullptr));
    };
    const auto svgWith = [](const std::string& prologue, const std::string& href) {
        return prologue +
               "<svg xmlns='http://www.w3.org/2000/svg' "
               "xmlns:xlink='http://www.w3.org/1999/xlink' width='100' height='100'>"
               "<image xlink:href='" +
               href + "' width='100' height='100'/></svg>";
    };
    gchar* hugeBytes = nullptr;
    gsize hugeLength = 0;
    ASSERT_TRUE(g_file_get_contents(fixture("huge.png").c_str(), &hugeBytes, &hugeLength, nullptr));
    ASSERT_TRUE(g_file_set_contents((folder + "/huge.png").c_str(), hugeBytes, gssize(hugeLength),
                                    nullptr));
    g_free(hugeBytes);
    write("embedded.svg", svgWith("", "data:image/png;base64," + base64Of(fixture("huge.png"))));
    write("named.svg", svgWith("", "huge.png"));
    write("nested.svg", svgWith("", "named.svg"));
    write("entity.svg", svgWith("<!DOCTYPE svg [<!ENTITY p 'huge.png'>]>", "&p;"));
    write("itself.svg", svgWith("", "itself.svg"));
    write("small.svg", svgWith("", "data:image/png;base64," + base64Of(fixture("picture.png"))));

    const double before = peakMemory();
    for (const char* name : {"embedded.svg", "entity.svg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Image::fromFile(folder + "/" + name, limitOf(720)).has_value());
    }
    for (const char* name : {"named.svg", "nested.svg", "itself.svg"}) {
        SCOPED_TRACE(name);
        auto image = Image::fromFile(folder + "/" + name, limitOf(720));
        ASSERT_TRUE(image.has_value());
        Canvas canvas(100, 100);
        image->draw(canvas.cr(), Rect(0, 0, 100, 100));
        EXPECT_EQ(canvas.paintedPixels(), 0);
    }
    EXPECT_LT(peakMemory() - before, 576e6 / 4);
    auto small = Image::fromFile(folder + "/small.svg", limitOf(720));
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->pixelSize(), platform::Size(100, 100));
}

// An SVG is shown as a web browser shows a picture: no file it names is ever opened, whether
// beside it, by an absolute file URL, or a FIFO (whose writer would answer a reader that opened
// it, so that the test cannot hang); what it embeds as a data URL is drawn.
TEST(Image, AnSVGOpensNoFileItNames) {
    const testsupport::TemporaryDirectory directory;
    const std::string folder = directory.path().string();
    gchar* png = nullptr;
    gsize pngLength = 0;
    ASSERT_TRUE(g_file_get_contents(fixture("picture.png").c_str(), &png, &pngLength, nullptr));
    const std::string pngBytes(png, pngLength);
    g_free(png);
    ASSERT_TRUE(g_file_set_contents((folder + "/beside.png").c_str(), pngBytes.data(),
                                    gssize(pngBytes.size()), nullptr));
    testsupport::FifoWriter fifo(folder + "/pipe.png", pngBytes);
    const struct {
        const char* name;
        std::string href;
        bool drawsPicture;
    } cases[] = {
        {"beside.svg", "beside.png", false},
        {"absolute.svg", "file://" + folder + "/beside.png", false},
        {"pipe.svg", "pipe.png", false},
        {"embedded.svg", "data:image/png;base64," + base64Of(fixture("picture.png")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='32'>"
                                "<image href='" +
                                c.href + "' width='48' height='32'/></svg>";
        const std::string path = folder + "/" + c.name;
        ASSERT_TRUE(g_file_set_contents(path.c_str(), svg.c_str(), -1, nullptr));
        auto image = Image::fromFile(path);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), platform::Size(48, 32));
        Canvas canvas(48, 32);
        image->draw(canvas.cr(), Rect(0, 0, 48, 32));
        EXPECT_EQ(canvas.paintedPixels() > 0, c.drawsPicture);
    }
    EXPECT_FALSE(fifo.wasOpened());
}

// Nor through the other ways SVG has of naming a file: an external entity, an inclusion, a
// style sheet import, a use of another document's element, a filter's picture.
TEST(Image, AnSVGReadsNoFileThroughEntitiesIncludesOrStyles) {
    const testsupport::TemporaryDirectory directory;
    const std::string open = "<svg xmlns='http://www.w3.org/2000/svg' "
                             "xmlns:xi='http://www.w3.org/2001/XInclude' width='48' height='32'>";
    const std::string texts[] = {
        "<!DOCTYPE svg [<!ENTITY e SYSTEM 'pipe'>]>" + open + "<text y='20'>&e;</text></svg>",
        open + "<text y='20'><xi:include href='pipe' parse='text'/></text></svg>",
        open + "<style>@import url(pipe);</style></svg>",
        open + "<use href='pipe#a'/></svg>",
        open + "<filter id='f'><feImage href='pipe'/></filter>"
               "<rect width='48' height='32' filter='url(#f)'/></svg>",
    };
    int index = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // A folder and a FIFO of its own for each, so that one read does not leave the next
        // reader waiting.
        const std::string folder = directory.file(std::to_string(++index)).string();
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        testsupport::FifoWriter fifo(folder + "/pipe", "<svg xmlns='http://www.w3.org/2000/svg'/>");
        const std::string path = folder + "/picture.svg";
        ASSERT_TRUE(g_file_set_contents(path.c_str(), text.c_str(), -1, nullptr));
        if (auto image = Image::fromFile(path)) {
            Canvas canvas(48, 32);
            image->draw(canvas.cr(), Rect(0, 0, 48, 32));
        }
        EXPECT_FALSE(fifo.wasOpened());
    }
}

TEST(Image, DecodedPixelsFollowTheLimit) {
    struct Case {
        const char* file;
        Image::DecodeLimit limit;
        double pixelWidth, pixelHeight;
    };
    const Case cases[] = {
        {"picture.png", limitOf(12), 12, 8},
        {"picture.png", limitOf(1000, 3), 24, 16},  // a bitmap never gains pixels
        {"picture.svg", limitOf(1000, 3), 120, 90}, // a vector picture does
        {"picture.svg", limitOf(20, 2), 40, 30},
        {"picture.jpg", limitOf(12), 12, 8},
        {"picture.gif", limitOf(6), 6, 4},
        {"turned.jpg", limitOf(8), 8, 12}, // the width is that of the upright picture
        {"picture-interlaced.png", limitOf(12), 12, 8},
        {"wide.png", {}, 16384, 2},             // a side never beyond 16384 pixels
        {"huge.png", limitOf(1e9), 4096, 4096}, // nor more than 4096 × 4096 in all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " within " + std::to_string(c.limit.maxWidth));
        auto image = Image::fromFile(fixture(c.file), c.limit);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->pixelSize(), platform::Size(c.pixelWidth, c.pixelHeight));
    }
}

TEST(Image, NothingForAPictureBeyondThePixelsAllowed) {
    Image::DecodeLimit limit = limitOf(720);
    limit.maxPixels = 720 * 720 - 1;
    EXPECT_FALSE(Image::fromFile(fixture("huge.png"), limit).has_value());
    EXPECT_FALSE(Image::fromFile(fixture("huge-filter.svg"), limit).has_value());
    limit.maxPixels = 720 * 720;
    EXPECT_TRUE(Image::fromFile(fixture("huge.png"), limit).has_value());
    limit.maxPixels = 24 * 16;
    EXPECT_TRUE(Image::fromFile(fixture("picture.png"), limit).has_value());
    limit.maxPixels = 0;
    EXPECT_FALSE(Image::fromFile(fixture("picture.png"), limit).has_value());
}

// A shrunk picture averages the pixels each of its pixels covers, weighted by their opacity: an
// opaque pixel beside a transparent one gives its own colour at half opacity, not a darker one.
TEST(Image, ShrinkingAveragesByOpacity) {
    const testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("columns.png").string();
    {
        // Columns: opaque red, transparent, opaque blue, transparent; two rows.
        platform::CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2));
        cairo_surface_flush(surface.get());
        auto* data = cairo_image_surface_get_data(surface.get());
        const uint32_t columns[] = {0xFFFF0000u, 0u, 0xFF0000FFu, 0u};
        for (int y = 0; y < 2; ++y)
            std::copy_n(columns, 4,
                        reinterpret_cast<uint32_t*>(
                            data + y * cairo_image_surface_get_stride(surface.get())));
        cairo_surface_mark_dirty(surface.get());
        ASSERT_EQ(cairo_surface_write_to_png(surface.get(), path.c_str()), CAIRO_STATUS_SUCCESS);
    }
    auto image = Image::fromFile(path, limitOf(2));
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->pixelSize(), platform::Size(2, 1));
    Canvas canvas(2, 1);
    image->draw(canvas.cr(), Rect(0, 0, 2, 1));
    const auto left = canvas.at(0, 0);
    const auto right = canvas.at(1, 0);
    EXPECT_NEAR(left.a, 128, 1);
    EXPECT_NEAR(left.r, 128, 1);
    EXPECT_EQ(left.b, 0);
    EXPECT_NEAR(right.a, 128, 1);
    EXPECT_NEAR(right.b, 128, 1);
    EXPECT_EQ(right.r, 0);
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

// A picture file beyond the size limit is not read at all, even one whose decoder would stop at
// the picture's end: here a PNG followed by (sparse) zeros up to one byte past the limit.
TEST(Image, NothingForAPictureFileBeyondTheSizeLimit) {
    const testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("long.png").string();
    gchar* png = nullptr;
    gsize pngLength = 0;
    ASSERT_TRUE(g_file_get_contents(fixture("picture.png").c_str(), &png, &pngLength, nullptr));
    ASSERT_TRUE(g_file_set_contents(path.c_str(), png, gssize(pngLength), nullptr));
    g_free(png);
    ASSERT_TRUE(Image::fromFile(path).has_value());
    ASSERT_EQ(truncate(path.c_str(), platform::maxReadableFileSize + 1), 0);
    EXPECT_FALSE(Image::fromFile(path).has_value());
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
