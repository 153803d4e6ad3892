#include "core/layout/QuillmereLayoutManager.hpp"

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextStorage.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <functional>
#include <string>

namespace quillmere {
namespace {

namespace AttributeName = platform::AttributeName;
using platform::Color;
using platform::Range;
using platform::Rect;

platform::Font dejaVu() {
    return *platform::Font::make(platform::FontDescriptor("DejaVu Sans",
                                                          platform::FontWeight::regular,
                                                          platform::FontSlant::upright),
                                 12);
}

struct System {
    std::shared_ptr<platform::TextStorage> storage = std::make_shared<platform::TextStorage>();
    std::shared_ptr<QuillmereLayoutManager> layoutManager =
        std::make_shared<QuillmereLayoutManager>();
    std::shared_ptr<platform::TextContainer> container =
        std::make_shared<platform::TextContainer>(platform::Size{200, 1e7});

    explicit System(std::u16string text) {
        layoutManager->setBackgroundLayoutEnabled(false);
        storage->addLayoutManager(layoutManager);
        layoutManager->addTextContainer(container);
        storage->append(text, {{AttributeName::font, dejaVu()}});
    }

    // Ink extents of the custom backgrounds drawn for a glyph range at origin (10, 20).
    Rect ink(Range range, bool withPlatformBackgrounds = false) {
        cairo_surface_t* surface =
            cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
        cairo_t* cr = cairo_create(surface);
        layoutManager->setDrawingTarget({cr, platform::Appearance::light()});
        if (withPlatformBackgrounds)
            layoutManager->drawBackground(range, {10, 20});
        else
            layoutManager->drawCustomBackgrounds(range, {10, 20});
        layoutManager->setDrawingTarget({});
        cairo_destroy(cr);
        double x, y, w, h;
        cairo_recording_surface_ink_extents(surface, &x, &y, &w, &h);
        cairo_surface_destroy(surface);
        return Rect(x, y, w, h);
    }
};

const Color red = Color::rgb(1, 0, 0);

TEST(QuillmereLayoutManager, StartsWithTheTwoRadii) {
    QuillmereLayoutManager layoutManager;
    EXPECT_EQ(layoutManager.inlineCornerRadius, 4);
    EXPECT_EQ(layoutManager.blockCornerRadius, 7);
    EXPECT_EQ(quillmereInlineBackground, "QuillmereInlineBackground");
    EXPECT_EQ(quillmereBlockBackground, "QuillmereBlockBackground");
}

TEST(QuillmereLayoutManager, BlockBandSpansTheRunsLinesAcrossTheContainer) {
    System s(u"one\ntwo\nthree\nafter");
    s.storage->addAttribute(quillmereBlockBackground, red, {0, 14});
    Rect first = s.layoutManager->lineFragmentRect(0);
    Rect third = s.layoutManager->lineFragmentRect(8);
    Rect band(10 + 5, 20 + first.minY(), 190, third.maxY() - first.minY());
    EXPECT_EQ(s.ink({0, 3}), band.integral());
    // A run that starts above the drawn range is still painted whole.
    EXPECT_EQ(s.ink({9, 2}), band.integral());
}

TEST(QuillmereLayoutManager, InlineRectanglesHugEachLinesGlyphs) {
    System s(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk");
    s.storage->addAttribute(quillmereInlineBackground, red, {0, 4});
    Rect glyphs = s.layoutManager->boundingRect({0, 4});
    double baseline = 20 + s.layoutManager->location(0).y;
    platform::Font font = dejaVu();
    Rect expected(10 + glyphs.minX() - 2, baseline - font.ascender() - 1.5, glyphs.width() + 4,
                  font.ascender() - font.descender() + 3);
    EXPECT_EQ(s.ink({0, 4}), expected.integral());

    // A run wrapping over two lines: one rectangle per line, the union spans both lines.
    s.storage->addAttribute(quillmereInlineBackground, red, {25, 29});
    Range secondLine;
    s.layoutManager->lineFragmentRect(53, &secondLine);
    ASSERT_GT(secondLine.location, 25);
    Rect ink = s.ink({25, 29});
    Rect firstLine = s.layoutManager->lineFragmentRect(25);
    EXPECT_LT(ink.minY(), 20 + firstLine.maxY());
    EXPECT_GT(ink.maxY(), 20 + firstLine.maxY());
}

TEST(QuillmereLayoutManager, PaintsNothingWithoutColoursGlyphsOrStorage) {
    System s(u"text\n\nmore");
    s.storage->addAttribute(quillmereInlineBackground, std::int64_t(3), {0, 4});
    s.storage->addAttribute(quillmereBlockBackground, std::u16string(u"red"), {0, 4});
    EXPECT_TRUE(s.ink({0, 10}).isEmpty());
    // A run of only a line end has no width on its line.
    s.storage->addAttribute(quillmereInlineBackground, red, {5, 1});
    EXPECT_TRUE(s.ink({5, 1}).isEmpty());
    // A run whose characters carry no font.
    s.storage->removeAttribute(AttributeName::font, {6, 4});
    s.storage->addAttribute(quillmereInlineBackground, red, {6, 4});
    EXPECT_TRUE(s.ink({6, 4}).isEmpty());
    EXPECT_TRUE(s.ink({0, 0}).isEmpty());
    QuillmereLayoutManager alone;
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(surface);
    alone.setDrawingTarget({cr, platform::Appearance::light()});
    alone.drawBackground({0, 5}, {0, 0});
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(QuillmereLayoutManager, PlatformBackgroundsLieOverTheCustomOnes) {
    System s(u"code");
    s.storage->addAttribute(quillmereBlockBackground, red, {0, 4});
    s.storage->addAttribute(AttributeName::backgroundColor, Color::rgb(0, 0, 1), {0, 4});
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 60);
    cairo_t* cr = cairo_create(surface);
    s.layoutManager->setDrawingTarget({cr, platform::Appearance::light()});
    s.layoutManager->drawBackground({0, 4}, {10, 20});
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto pixel = [&](int x, int y) {
        auto* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<std::uint32_t*>(row)[x];
    };
    Rect glyphs = s.layoutManager->boundingRect({0, 4});
    EXPECT_EQ(pixel(int(10 + glyphs.midX()), 27), 0xFF0000FFu);      // blue over red
    EXPECT_EQ(pixel(int(10 + glyphs.maxX() + 20), 27), 0xFFFF0000u); // red band alone
    cairo_surface_destroy(surface);
}

// Pixels of a drawing of the text system's container at origin (0, 0), in an image of the
// given height.
struct Picture {
    Picture(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          cairo(cairo_create(surface)) {}
    ~Picture() {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Draws the glyphs as a view does: the layout manager's backgrounds, then its glyphs.
    void draw(QuillmereLayoutManager& layoutManager, Range glyphs) {
        layoutManager.setDrawingTarget({cairo, platform::Appearance::light()});
        layoutManager.drawBackground(glyphs, {0, 0});
        layoutManager.drawGlyphs(glyphs, {0, 0});
        layoutManager.setDrawingTarget({});
        cairo_surface_flush(surface);
    }
    const std::uint32_t* row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                      y * cairo_image_surface_get_stride(surface));
    }

    cairo_surface_t* surface;
    cairo_t* cairo;
};

// A view draws only the glyphs of the rectangle it shows. Whatever that rectangle, the pixels
// inside it must be those of a drawing of the whole text: a band or a text block that starts
// above the rectangle or ends below it keeps its corners where its run starts and ends, and no
// background is cut at the edges of the drawn glyphs.
TEST(QuillmereLayoutManager, DrawingTheGlyphsOfARectanglePaintsWhatDrawingTheWholePaints) {
    // 40 paragraphs of one line each, 21 units long.
    std::u16string text;
    for (int i = 0; i < 40; ++i)
        text += u"line " + std::u16string(1, char16_t(u'a' + i % 26)) + u" of some words\n";
    System s(text);
    const auto lineStart = [](int line) { return std::int64_t(21 * line); };
    ASSERT_EQ(text.size(), 40u * 21u);
    const Color green = Color::rgb(0, 0.6, 0.2);
    // Two bands of different colours back to back, a long band and a one-line band.
    s.storage->addAttribute(quillmereBlockBackground, red,
                            {lineStart(3), lineStart(15) - lineStart(3)});
    s.storage->addAttribute(quillmereBlockBackground, green, {lineStart(15), lineStart(2)});
    s.storage->addAttribute(quillmereBlockBackground, red, {lineStart(30) + 5, 10});
    // Inline runs, one over three lines.
    s.storage->addAttribute(quillmereInlineBackground, green, {lineStart(5) + 5, 48});
    s.storage->addAttribute(quillmereInlineBackground, red, {lineStart(20) + 7, 2});
    s.storage->addAttribute(AttributeName::backgroundColor, Color::rgb(0, 0, 1),
                            {lineStart(22) + 3, 30});
    // A text block of the platform over lines 24 to 34.
    auto block = std::make_shared<platform::TextBlock>();
    block->setBackgroundColor(Color::rgb(0.8, 0.8, 0.2));
    auto style = std::make_shared<platform::MutableParagraphStyle>();
    style->setTextBlocks({block});
    s.storage->addAttribute(AttributeName::paragraphStyle,
                            std::shared_ptr<const platform::ParagraphStyle>(style),
                            {lineStart(24), lineStart(11)});
    s.layoutManager->ensureLayout();
    const int width = 200;
    const int height = int(s.layoutManager->usedRect().maxY()) + 1;

    Picture whole(width, height);
    whole.draw(*s.layoutManager, {0, s.storage->length()});
    int mismatches = 0;
    for (int top = 0; top < height && mismatches == 0; top += 3) {
        const int bottom = std::min(height, top + 29);
        // The glyphs of lines within 2 points of the rectangle: an inline rectangle reaches
        // 1.5 points over its line fragment.
        Range glyphs = s.layoutManager->glyphRange(Rect(0, top - 2, width, bottom - top + 4));
        Picture part(width, height);
        part.draw(*s.layoutManager, glyphs);
        for (int y = top; y < bottom; ++y) {
            if (std::memcmp(part.row(y), whole.row(y), std::size_t(width) * 4) != 0) {
                ADD_FAILURE() << "row " << y << " differs when drawing y " << top << " to "
                              << bottom << " (glyphs " << glyphs.location << "+" << glyphs.length
                              << ")";
                ++mismatches;
                break;
            }
        }
    }
}

} // namespace
} // namespace quillmere
