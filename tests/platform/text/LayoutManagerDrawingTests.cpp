// Drawing the glyphs that glyphRangeForDrawing finds for a rectangle gives, inside that
// rectangle, the pixels of drawing the whole text: no line and no text block reaching into it
// is left out. The walk over the records stops near the rectangle, so the text mixes what
// breaks the records' y order: table rows whose cells start again at the row's top, cells of
// several paragraphs and of several lines, a block nested in a cell, a table inside a quote,
// padded blocks whose padding lies above their first line.

#include "LayoutTestSupport.hpp"

#include "platform/graphics/Color.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/TextTable.hpp"
#include "platform/text/TextTableBlock.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace platform {
namespace {

using testing::TextSystem;

std::shared_ptr<MutableParagraphStyle> styleWith(std::vector<std::shared_ptr<TextBlock>> blocks) {
    auto style = std::make_shared<MutableParagraphStyle>();
    style->setTextBlocks(std::move(blocks));
    return style;
}

std::shared_ptr<TextBlock> panel(double padding, const Color& background) {
    auto block = std::make_shared<TextBlock>();
    block->setWidth(padding, TextBlockValueType::absolute, TextBlockLayer::padding);
    block->setWidth(2, TextBlockValueType::absolute, TextBlockLayer::border);
    block->setBorderColor(Color::systemGreen());
    block->setBackgroundColor(background);
    return block;
}

// A table of `rows` rows of four cells inside a padded quote (when `quoted`), its cells of
// varied heights: now and then a cell of several paragraphs, one that wraps, one that holds a
// padded panel of its own, one with a tall padding of its own.
void addTable(TextSystem<>& t, int rows, bool quoted, std::mt19937& random) {
    auto quote = panel(14, Color::white(0.93));
    auto table = std::make_shared<TextTable>();
    table->setNumberOfColumns(4);
    table->setCollapsesBorders(rows % 2 == 0);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 4; ++column) {
            auto cell = std::make_shared<TextTableBlock>(table, row, 1, column, 1);
            cell->setContentWidth(70 + 10 * column, TextBlockValueType::absolute);
            const int kind = int(random() % 6);
            cell->setWidth(kind == 5 ? 20 : 4, TextBlockValueType::absolute,
                           TextBlockLayer::padding);
            cell->setWidth(1, TextBlockValueType::absolute, TextBlockLayer::border);
            cell->setBorderColor(Color::separator());
            cell->setBackgroundColor((row + column) % 2 ? Color::white(0.85) : Color::white(0.97));
            std::vector<std::shared_ptr<TextBlock>> blocks;
            if (quoted)
                blocks.push_back(quote);
            blocks.push_back(cell);
            const auto style = styleWith(blocks);
            switch (kind) {
            case 0:
                t.append(u"A cell long enough to wrap over several of its lines.\n", style);
                break;
            case 1:
                t.append(u"First paragraph.\n", style);
                t.append(u"Second paragraph of the cell.\n", style);
                t.append(u"Third.\n", style);
                break;
            case 2: {
                blocks.push_back(panel(6, Color::systemOrange()));
                t.append(u"Inside a panel in a cell.\n", styleWith(blocks));
                t.append(u"After the panel.\n", style);
                break;
            }
            default:
                t.append(u"Short.\n", style);
                break;
            }
        }
}

// Draws into a fresh surface, clipped to `clip`, the glyphs `glyphs`.
CairoSurfacePtr drawn(LayoutManager& lm, Range glyphs, Rect clip, Size size) {
    CairoSurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size.width), int(size.height)));
    CairoPtr cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 0, 1);
    cairo_paint(cr.get());
    cairo_rectangle(cr.get(), clip.x(), clip.y(), clip.width(), clip.height());
    cairo_clip(cr.get());
    lm.setDrawingTarget({cr.get(), Appearance::light()});
    lm.drawBackground(glyphs, {0, 0});
    lm.drawGlyphs(glyphs, {0, 0});
    lm.setDrawingTarget({});
    cairo_surface_flush(surface.get());
    return surface;
}

// Whether two drawings agree on every pixel of a rectangle (whole pixels).
bool samePixels(cairo_surface_t* a, cairo_surface_t* b, Rect rect) {
    const int stride = cairo_image_surface_get_stride(a);
    const int width = cairo_image_surface_get_width(a);
    const int height = cairo_image_surface_get_height(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    for (int y = std::max(0, int(rect.minY())); y < std::min(height, int(rect.maxY())); ++y)
        for (int x = std::max(0, int(rect.minX())); x < std::min(width, int(rect.maxX())); ++x)
            if (std::memcmp(pa + y * stride + x * 4, pb + y * stride + x * 4, 4) != 0)
                return false;
    return true;
}

TEST(LayoutManagerDrawing, ARectangleDrawsWhatDrawingEverythingDrawsThere) {
    std::mt19937 random(11);
    TextSystem<> t(420);
    t.append(u"A paragraph before everything.\n");
    addTable(t, 9, false, random);
    t.append(u"Between the tables.\n");
    t.append(u"Code in a panel.\n", styleWith({panel(18, Color::systemBlue())}));
    t.append(u"Its second line.\n", styleWith({panel(18, Color::systemBlue())}));
    addTable(t, 8, true, random);
    t.append(u"The end.");
    LayoutManager& lm = *t.layoutManager;
    lm.ensureLayout();
    const Rect used = lm.usedRect();
    const Size size{420, std::ceil(used.maxY()) + 20};
    ASSERT_GT(size.height, 600);

    // Everything drawn once, unclipped; each rectangle must show the same pixels with its own
    // glyphs.
    const CairoSurfacePtr whole = drawn(lm, {0, t.storage->length()}, Rect(Point(), size), size);
    std::uniform_int_distribution<int> ys(-10, int(size.height));
    std::uniform_int_distribution<int> heights(1, 90);
    std::uniform_int_distribution<int> xs(0, int(size.width) - 1);
    for (int i = 0; i < 160; ++i) {
        const double y = ys(random);
        const double height = i % 4 == 0 ? 1 : heights(random);
        // Every third a narrow piece: the cells beside it paint nothing into it.
        const double x = i % 3 == 0 ? double(xs(random)) : 0;
        const double width = i % 3 == 0 ? double(heights(random)) : size.width;
        const Rect rect(x, y, width, height);
        const Range glyphs = lm.glyphRangeForDrawing(rect);
        const CairoSurfacePtr part = drawn(lm, glyphs, rect, size);
        EXPECT_TRUE(samePixels(whole.get(), part.get(), rect))
            << "rectangle at (" << x << ", " << y << "), " << width << " x " << height
            << ": glyphs " << glyphs.location << "+" << glyphs.length;
    }
}

// Paragraphs of one or two characters draw their glyphs; only those of nothing but their
// terminator are passed over.
TEST(LayoutManagerDrawing, ShortParagraphsDrawTheirGlyphs) {
    TextSystem<> t(200);
    t.append(u"a\n\n\r\nb\r\nc");
    LayoutManager& lm = *t.layoutManager;
    lm.ensureLayout();
    const Size size{200, 200};
    const CairoSurfacePtr surface = drawn(lm, {0, t.storage->length()}, Rect(0, 0, 200, 200), size);
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Pixels that are neither the magenta ground nor left alone.
    const auto inked = [&](Rect rect) {
        int count = 0;
        for (int y = int(rect.minY()); y < int(rect.maxY()); ++y)
            for (int x = int(rect.minX()); x < int(rect.maxX()); ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, data + y * stride + x * 4, 4);
                count += pixel != 0xffff00ffu;
            }
        return count;
    };
    for (const auto& [index, hasGlyph] :
         {std::pair<std::int64_t, bool>{0, true}, {2, false}, {3, false}, {5, true}, {8, true}}) {
        const Rect line = lm.lineFragmentRect(index);
        EXPECT_EQ(inked(line) > 0, hasGlyph) << "paragraph at " << index;
    }
}

} // namespace
} // namespace platform
