/*
 * Checks how a picture's pixel size becomes a layout size and a scale, and which pixels reach the
 * PNG written from a view. A controller whose view paints known colours is handed to the picture,
 * the file is read back through cairo, and single pixels are compared with what was painted. The
 * sizing is tested apart from the drawing, so 16384 by 16384 is computed without a file being
 * written. The last test covers a destination that cannot be opened.
 */
#include "quicklook/PreviewPicture.hpp"

#include "platform/graphics/Drawing.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/views/View.hpp"
#include "platform/views/ViewController.hpp"
#include "support/TemporaryDirectory.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

namespace quillmere {
namespace {

using namespace platform;

// Fills itself white (black in the dark) with a 12-point blue square in its bottom-right corner,
// so a picture shows whether the whole view, and only the view, was drawn into it.
class Marked : public View {
public:
    using View::View;
    void draw(const Rect&, cairo_t* cr) override {
        // The fill follows the view's own effective appearance, so a black middle in the PNG shows
        // that the dark appearance given to the picture got as far as the view.
        const Appearance appearance = effectiveAppearance();
        fillRect(cr, bounds(), appearance.isDark() ? Color::rgb(0, 0, 0) : Color::rgb(1, 1, 1),
                 appearance);
        fillRect(cr, Rect(bounds().maxX() - 12, bounds().maxY() - 12, 12, 12), Color::rgb(0, 0, 1),
                 appearance);
    }
};

class MarkedController : public ViewController {
public:
    // None of the pictures below is laid out at 820 by 900, so a frame that equals layoutSize()
    // afterwards means the view was resized.
    void loadView() override { setView(std::make_shared<Marked>(Rect(0, 0, 820, 900))); }
};

struct Picture {
    CairoSurfacePtr surface;
    int width() const { return cairo_image_surface_get_width(surface.get()); }
    int height() const { return cairo_image_surface_get_height(surface.get()); }
    // 0xRRGGBB of a pixel.
    std::uint32_t rgb(int x, int y) const {
        // Rows are found by the stride, since cairo may pad a row. The pixel is read as one
        // native-endian 32-bit word and the mask drops its top byte, so blue gives 0x0000ff
        // whatever the alpha.
        const unsigned char* row = cairo_image_surface_get_data(surface.get()) +
                                   y * cairo_image_surface_get_stride(surface.get());
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffff;
    }
};

Picture readPNG(const std::filesystem::path& path) {
    // Cairo reports a failed read through the surface's status, not a null pointer, so check the
    // status before touching pixels.
    return Picture{CairoSurfacePtr(cairo_image_surface_create_from_png(path.c_str()))};
}

TEST(PreviewPicture, NarrowPicturesAreMiniaturesOfAWiderView) {
    struct Case {
        int width, height;
        double scale;
        Size layout;
    };
    // Below a width of 640 the layout stays 640 points wide and the scale is width / 640: 128 /
    // 640 = 0.2, and the height is 64 / 0.2 = 320. From 640 up the scale is 1 and the layout
    // equals the pixel size, even for the low 1024 x 200.
    const Case cases[] = {
        {256, 256, 0.4, Size(640, 640)},       {128, 64, 0.2, Size(640, 320)},
        {640, 480, 1, Size(640, 480)},         {1024, 200, 1, Size(1024, 200)},
        {16384, 16384, 1, Size(16384, 16384)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const PreviewPicture picture(c.width, c.height, Appearance::light());
        EXPECT_DOUBLE_EQ(picture.scale(), c.scale);
        EXPECT_DOUBLE_EQ(picture.layoutSize().width, c.layout.width);
        EXPECT_DOUBLE_EQ(picture.layoutSize().height, c.layout.height);
    }
}

TEST(PreviewPicture, WritesExactlyTheRequestedPixelsOfTheWholeView) {
    const testsupport::TemporaryDirectory directory;
    struct Case {
        int width, height;
        const Appearance* appearance;
    };
    const Case cases[] = {
        {256, 256, &Appearance::light()},
        {300, 200, &Appearance::dark()},
        {1000, 700, &Appearance::light()},
        {1, 1, &Appearance::light()},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        SCOPED_TRACE(name);
        auto controller = std::make_shared<MarkedController>();
        const PreviewPicture picture(c.width, c.height, *c.appearance);
        ASSERT_EQ(picture.write(controller, directory.file(name)), std::nullopt);
        const Picture png = readPNG(directory.file(name));
        ASSERT_EQ(cairo_surface_status(png.surface.get()), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(png.width(), c.width);
        EXPECT_EQ(png.height(), c.height);
        // The view was laid out at the picture's size in points and then lent back.
        EXPECT_EQ(controller->view()->frame().size, picture.layoutSize());
        EXPECT_EQ(controller->view()->window(), nullptr);
        // A single pixel cannot show mark and fill apart.
        if (c.width < 32)
            continue;
        // The view's corner mark lands in the picture's corner, its fill in the middle.
        EXPECT_EQ(png.rgb(c.width - 1, c.height - 1), 0x0000ffu);
        EXPECT_EQ(png.rgb(c.width / 2, c.height / 2),
                  c.appearance->isDark() ? 0x000000u : 0xffffffu);
        // The mark covers 12 * 0.4 = 4.8 pixels of the 256-pixel picture, so blue halfway up the
        // edge would mean it was stretched or misplaced.
        EXPECT_NE(png.rgb(c.width - 1, c.height / 2), 0x0000ffu);
    }
}

TEST(PreviewPicture, AnUnwritablePlaceIsReported) {
    const testsupport::TemporaryDirectory directory;
    const std::filesystem::path path = directory.file("missing-folder") / "thumbnail.png";
    const PreviewPicture picture(64, 64, Appearance::light());
    const std::optional<FileError> error =
        picture.write(std::make_shared<MarkedController>(), path);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace quillmere
