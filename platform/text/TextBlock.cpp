/*
 * Stores a block's measurements and colours and turns them into layout rectangles and a painted
 * background. Getters read a settings object that several blocks may share, while setters reach it
 * through mutableSettings, which detaches this block first. Stored widths pass through
 * resolvedWidth into edgeOffset, which rectForLayout uses to shrink inwards and boundsRect to grow
 * back out. drawBackground starts from the bounds rectangle and takes off only the margins, so the
 * background also lies under the borders and padding.
 */
#include "platform/text/TextBlock.hpp"

#include <cairo.h>

namespace platform {

namespace {

// The enumerators' values are array positions in Settings, so a new layer or edge also needs
// larger arrays there.
std::size_t index(TextBlockLayer layer) { return static_cast<std::size_t>(layer); }
std::size_t index(TextBlockEdge edge) { return static_cast<std::size_t>(edge); }

// Leaves its colour as the context's source, which is why drawBackground saves and restores the
// state around its calls.
void fill(cairo_t* cr, const Color& color, const Appearance& appearance, Rect rect) {
    if (rect.isEmpty())
        return;
    const RGBA rgba = color.resolve(appearance);
    cairo_set_source_rgba(cr, rgba.red, rgba.green, rgba.blue, rgba.alpha);
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.maxX() - rect.minX(),
                    rect.maxY() - rect.minY());
    cairo_fill(cr);
}

} // namespace

TextBlock::TextBlock() {
    // Blocks begin alike: they share the default settings until they are set.
    static const std::shared_ptr<const Settings> defaults = std::make_shared<Settings>();
    // The static pointer keeps a reference of its own, so a block still on the defaults sees a use
    // count above 1 and its first setter copies them instead of changing them for every new block.
    settings_ = defaults;
}

// Copy on write: each setter must come through here, because writing to settings_ directly would
// change every block that shares it.
TextBlock::Settings& TextBlock::mutableSettings() {
    if (settings_.use_count() != 1)
        settings_ = std::make_shared<Settings>(*settings_);
    // This block's own now, and made as a non-const object.
    return const_cast<Settings&>(*settings_);
}

void TextBlock::setContentWidth(double value, TextBlockValueType type) {
    Settings& settings = mutableSettings();
    settings.hasContentWidth = true;
    settings.contentWidth = value;
    settings.contentWidthType = type;
}

double TextBlock::width(TextBlockLayer layer, TextBlockEdge edge) const {
    return settings_->widths[index(layer)][index(edge)].value;
}

TextBlockValueType TextBlock::widthValueType(TextBlockLayer layer, TextBlockEdge edge) const {
    return settings_->widths[index(layer)][index(edge)].type;
}

void TextBlock::setWidth(double value, TextBlockValueType type, TextBlockLayer layer,
                         TextBlockEdge edge) {
    mutableSettings().widths[index(layer)][index(edge)] = {value, type};
}

// At most the first of the four calls copies the settings; the others find them already owned by
// this block.
void TextBlock::setWidth(double value, TextBlockValueType type, TextBlockLayer layer) {
    for (TextBlockEdge edge :
         {TextBlockEdge::minX, TextBlockEdge::minY, TextBlockEdge::maxX, TextBlockEdge::maxY})
        setWidth(value, type, layer, edge);
}

void TextBlock::setBackgroundColor(std::optional<Color> color) {
    mutableSettings().backgroundColor = std::move(color);
}

void TextBlock::setVerticalAlignment(TextBlockVerticalAlignment value) {
    mutableSettings().verticalAlignment = value;
}

const std::optional<Color>& TextBlock::borderColor(TextBlockEdge edge) const {
    return settings_->borderColors[index(edge)];
}

void TextBlock::setBorderColor(std::optional<Color> color, TextBlockEdge edge) {
    mutableSettings().borderColors[index(edge)] = std::move(color);
}

void TextBlock::setBorderColor(const std::optional<Color>& color) {
    for (auto& edgeColor : mutableSettings().borderColors)
        edgeColor = color;
}

// A percentage is worked out at each call, so the same block gives different widths for different
// references: 5% is 10 points of 200 and 20 of 400.
double TextBlock::resolvedWidth(TextBlockLayer layer, TextBlockEdge edge,
                                double referenceWidth) const {
    const Width& w = settings_->widths[index(layer)][index(edge)];
    return w.type == TextBlockValueType::percentage ? w.value / 100 * referenceWidth : w.value;
}

// Each layer is resolved on its own, so units can be mixed: a margin of 10, a border of 1 and a
// padding of 5% with a reference of 200 give 10 + 1 + 10 = 21.
double TextBlock::edgeOffset(TextBlockEdge edge, double referenceWidth) const {
    return resolvedWidth(TextBlockLayer::margin, edge, referenceWidth) +
           resolvedWidth(TextBlockLayer::border, edge, referenceWidth) +
           resolvedWidth(TextBlockLayer::padding, edge, referenceWidth);
}

// With a width of 200 and offsets of 20 the room is 180: unset gives 180, 50% gives 90, and an
// absolute 250 stays 250, as it is not limited to the room.
double TextBlock::resolvedContentWidth(double width, double horizontalOffsets) const {
    const double room = width - horizontalOffsets;
    const Settings& settings = *settings_;
    if (!settings.hasContentWidth)
        return room;
    if (settings.contentWidthType == TextBlockValueType::percentage)
        return settings.contentWidth / 100 * room;
    return settings.contentWidth;
}

Rect TextBlock::rectForLayout(Point point, Rect inRect, TextContainer*, Range) {
    // The width is the reference for top and bottom percentages too, not the height.
    const double reference = inRect.width();
    const double left = edgeOffset(TextBlockEdge::minX, reference);
    const double right = edgeOffset(TextBlockEdge::maxX, reference);
    const double top = edgeOffset(TextBlockEdge::minY, reference);
    const double y = point.y + top;
    // For inRect (0, 0, 200, 500), point.y 40, side offsets of 10 and a top offset of 5, this
    // gives (10, 45, 180, 455).
    return Rect(inRect.minX() + left, y, resolvedContentWidth(reference, left + right),
                inRect.maxY() - y);
}

// Undoes the insets of rectForLayout, so it needs an inRect of the same width for percentages to
// resolve alike. With offsets of 10 at the sides and 5 at top and bottom, content (10, 45, 180,
// 30) grows to (0, 40, 200, 40).
Rect TextBlock::boundsRect(Rect contentRect, Rect inRect, TextContainer*, Range) {
    const double reference = inRect.width();
    const double left = edgeOffset(TextBlockEdge::minX, reference);
    const double right = edgeOffset(TextBlockEdge::maxX, reference);
    const double top = edgeOffset(TextBlockEdge::minY, reference);
    const double bottom = edgeOffset(TextBlockEdge::maxY, reference);
    return Rect(contentRect.x() - left, contentRect.y() - top, contentRect.width() + left + right,
                contentRect.height() + top + bottom);
}

void TextBlock::drawBackground(cairo_t* cr, Rect frame, const Appearance& appearance, Range,
                               LayoutManager*) {
    if (!cr)
        return;
    const double reference = frame.width();
    auto margin = [&](TextBlockEdge edge) {
        return resolvedWidth(TextBlockLayer::margin, edge, reference);
    };
    const double left = frame.x() + margin(TextBlockEdge::minX);
    const double top = frame.y() + margin(TextBlockEdge::minY);
    const double right = frame.x() + frame.width() - margin(TextBlockEdge::maxX);
    const double bottom = frame.y() + frame.height() - margin(TextBlockEdge::maxY);
    // When the margins meet or cross, neither background nor borders are drawn.
    if (right <= left || bottom <= top)
        return;
    const Rect inside(left, top, right - left, bottom - top);

    cairo_save(cr);
    if (const auto& background = settings_->backgroundColor)
        fill(cr, *background, appearance, inside);
    // Borders go over the background, and each band runs the full length of its side. Where two
    // meet in a corner the later one in this order covers the earlier, so the top and bottom
    // colours win over the left, and the bottom over the right.
    for (TextBlockEdge edge :
         {TextBlockEdge::minX, TextBlockEdge::minY, TextBlockEdge::maxX, TextBlockEdge::maxY}) {
        const double w = resolvedWidth(TextBlockLayer::border, edge, reference);
        const std::optional<Color>& color = borderColor(edge);
        if (w <= 0 || !color)
            continue;
        Rect band;
        // Bands lie within the margins' inner edge: with inside running from x 10 to 90 and a
        // border of 2, the left band covers 10 to 12 and the right band 88 to 90.
        switch (edge) {
        case TextBlockEdge::minX:
            band = Rect(left, top, w, inside.height());
            break;
        case TextBlockEdge::maxX:
            band = Rect(right - w, top, w, inside.height());
            break;
        case TextBlockEdge::minY:
            band = Rect(left, top, inside.width(), w);
            break;
        case TextBlockEdge::maxY:
            band = Rect(left, bottom - w, inside.width(), w);
            break;
        }
        fill(cr, *color, appearance, band);
    }
    cairo_restore(cr);
}

// The copy shares the settings until either block changes, but it is a new object, so paragraphs
// naming it do not share a block with those naming the original.
std::shared_ptr<TextBlock> TextBlock::copy() const { return std::make_shared<TextBlock>(*this); }

} // namespace platform
