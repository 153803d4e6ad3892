#include "core/layout/QuillmereLayoutManager.hpp"

#include "platform/graphics/Drawing.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/TextStorage.hpp"

#include <algorithm>

namespace quillmere {

using platform::Color;
using platform::Point;
using platform::Range;
using platform::Rect;

void QuillmereLayoutManager::drawBackground(Range glyphRange, Point origin) {
    drawCustomBackgrounds(glyphRange, origin);
    LayoutManager::drawBackground(glyphRange, origin);
}

void QuillmereLayoutManager::drawCustomBackgrounds(Range glyphRange, Point origin) {
    platform::TextStorage* storage = textStorage();
    if (!storage || glyphRange.length < 1 || !drawingTarget().cairo)
        return;
    Range characters = characterRange(glyphRange);
    fillBlockBands(characters, origin);
    storage->enumerateAttribute(quillmereInlineBackground, characters,
                                [&](const platform::AttributeValue& value, Range run, bool&) {
                                    if (const Color* color = value.get<Color>())
                                        fillInlineBackground(*color, run, origin);
                                });
}

void QuillmereLayoutManager::fillBlockBands(Range characters, Point origin) {
    platform::TextStorage* storage = textStorage();
    const platform::DrawingTarget& target = drawingTarget();
    std::int64_t length = storage->length();
    std::int64_t i = characters.location;
    while (i < characters.max()) {
        // Text without a band (most of it, in the reading view) is only looked at inside the
        // drawn characters: its run may reach over the whole text, and walking that run would
        // make every draw cost as much as the text is long.
        Range run;
        platform::AttributeValue value =
            storage->attribute(quillmereBlockBackground, i, &run, characters);
        const Color* color = value.get<Color>();
        // A band is painted from its run's first line to its last, also where the run reaches
        // outside the drawn characters, so that its corners lie where they belong; its run is
        // one code block, so this walks only the blocks the draw meets.
        if (color)
            storage->attribute(quillmereBlockBackground, i, &run, Range(0, length));
        Range glyphs = color ? glyphRange(run) : Range();
        platform::TextContainer* container =
            glyphs.length >= 1 ? textContainer(glyphs.location) : nullptr;
        if (container) {
            Rect first = lineFragmentRect(glyphs.location);
            Rect last = lineFragmentRect(glyphs.max() - 1);
            double padding = container->lineFragmentPadding();
            double width = container->size().width;
            Rect band(origin.x + padding, origin.y + first.minY(), width - 2 * padding,
                      last.maxY() - first.minY());
            platform::fillRoundedRect(target.cairo, band, blockCornerRadius, blockCornerRadius,
                                      *color, target.appearance);
        }
        i = std::max(i + 1, run.max());
    }
}

void QuillmereLayoutManager::fillInlineBackground(const Color& color, Range characterRange,
                                                  Point origin) {
    platform::TextStorage* storage = textStorage();
    if (!storage)
        return;
    Range glyphs = glyphRange(characterRange);
    if (glyphs.empty())
        return;
    const platform::DrawingTarget& target = drawingTarget();
    // Points a fill may reach beyond its line's rectangles: 2 beside the glyphs and 1.5 above
    // the ascender and below the descender, with room to spare.
    constexpr double inlineFillReach = 8;
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    cairo_clip_extents(target.cairo, &clipLeft, &clipTop, &clipRight, &clipBottom);
    // A run on a line beside the clip (inline code in the cells of a table wider than the
    // view) paints nothing there: its fill lies within a few points of the line's text.
    auto besideClip = [&](Rect fragment, Rect used) {
        const Rect line = fragment.unionWith(used)
                              .offsetBy(origin.x, origin.y)
                              .insetBy(-inlineFillReach, -inlineFillReach);
        return line.maxX() <= clipLeft || line.minX() >= clipRight || line.maxY() <= clipTop ||
               line.minY() >= clipBottom;
    };
    // Most runs lie on one line: that line alone decides, before the lines are enumerated.
    Range firstLine;
    const Rect firstFragment = lineFragmentRect(glyphs.location, &firstLine);
    if (glyphs.max() <= firstLine.max() &&
        besideClip(firstFragment, lineFragmentUsedRect(glyphs.location)))
        return;
    enumerateLineFragments(
        glyphs, [&](Rect fragment, Rect used, platform::TextContainer*, Range lineGlyphs, bool&) {
            if (besideClip(fragment, used))
                return;
            Range r = platform::intersectionRange(glyphs, lineGlyphs);
            if (r.empty())
                return;
            Rect bounds = boundingRect(r);
            if (!(bounds.width() > 0))
                return;
            platform::AttributeValue fontValue =
                storage->attribute(platform::AttributeName::font, characterIndex(r.location));
            const platform::Font* font = fontValue.get<platform::Font>();
            if (!font)
                return;
            double baseline = origin.y + fragment.minY() + location(r.location).y;
            Rect fill(origin.x + bounds.minX() - 2, baseline - font->ascender() - 1.5,
                      bounds.width() + 4, font->ascender() - font->descender() + 3);
            platform::fillRoundedRect(target.cairo, fill, inlineCornerRadius, inlineCornerRadius,
                                      color, target.appearance);
        });
}

} // namespace quillmere
