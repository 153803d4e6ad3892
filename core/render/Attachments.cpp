/*
 * Sizes, places and draws the inline objects of rendered text. Each cell reports a size, and where
 * needed a baseline offset, for layout, then paints itself into the frame it is handed. Check
 * boxes scale from their side, symbols take the size of their configured image, and pictures are
 * fitted to the room left on the line.
 */
#include "core/render/Attachments.hpp"

#include "core/render/RenderPass.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/graphics/Drawing.hpp"
#include "platform/text/TextContainer.hpp"

#include <cmath>

namespace quillmere {

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
double roundedHalfAway(double value) { return std::round(value); }

} // namespace

CheckboxAttachmentCell::CheckboxAttachmentCell(bool checked, double side, platform::Color accent,
                                               platform::Color outline)
    : checked(checked), side(side), accent(std::move(accent)), outline(std::move(outline)) {}

Size CheckboxAttachmentCell::cellSize() const { return Size{side, side}; }

Point CheckboxAttachmentCell::cellBaselineOffset() const {
    // A side of 14 gives 1.96, rounded to 2, so the offset is -2.
    return Point{0, -roundedHalfAway(side * 0.14)};
}

void CheckboxAttachmentCell::draw(cairo_t* cr, Rect frame,
                                  const platform::Appearance& appearance) const {
    platform::checkMainThread();
    // The inset leaves room for the outline: a 1.25 stroke centred on the box's edge reaches 0.625
    // outwards.
    Rect box = frame.insetBy(0.75, 0.75);
    if (box.isNull()) {
        return;
    }
    double radius = 0.24 * side;
    if (!checked) {
        platform::strokeRoundedRect(cr, box, radius, radius, 1.25, outline, appearance);
        return;
    }
    platform::fillRoundedRect(cr, box, radius, radius, accent, appearance);
    // Maps fractions of the box to points, so the tick scales with it. The tick's middle point has
    // the largest y, so its shape relies on y growing downwards.
    auto at = [&](double fx, double fy) {
        return Point{box.minX() + fx * box.width(), box.minY() + fy * box.height()};
    };
    // Drawn after the fill, which would otherwise cover it. The 1.5 minimum applies to sides below
    // 12.5: a side of 10 would give 1.2, while 20 gives 2.4.
    platform::strokePolyline(cr, {at(0.24, 0.54), at(0.43, 0.72), at(0.76, 0.30)},
                             std::max(0.12 * side, 1.5), platform::LineCap::round,
                             platform::Color::whiteColor(), appearance);
}

namespace {

std::optional<platform::Image> configuredSymbol(std::string_view name, platform::Color color,
                                                double pointSize) {
    auto configuration =
        platform::SymbolConfiguration::withPointSize(pointSize, platform::FontWeight::regular)
            .applying(platform::SymbolConfiguration::withPaletteColors({std::move(color)}));
    auto image = platform::Image::systemSymbol(name);
    if (!image) {
        return std::nullopt;
    }
    return image->withSymbolConfiguration(configuration);
}

} // namespace

SymbolAttachmentCell::SymbolAttachmentCell(std::string_view symbolName, platform::Color color,
                                           double pointSize)
    : symbol(configuredSymbol(symbolName, std::move(color), pointSize)) {}

// Without a symbol the cell takes no room, matching draw, which then paints nothing.
Size SymbolAttachmentCell::cellSize() const { return symbol ? symbol->size() : Size{}; }

Point SymbolAttachmentCell::cellBaselineOffset() const { return Point{0, -2}; }

void SymbolAttachmentCell::draw(cairo_t* cr, Rect frame,
                                const platform::Appearance& appearance) const {
    platform::checkMainThread();
    if (symbol) {
        symbol->draw(cr, frame, appearance);
    }
}

ImageAttachmentCell::ImageAttachmentCell(platform::Image picture) : picture(std::move(picture)) {}

Size ImageAttachmentCell::fittedSize(double maxWidth) const {
    Size natural = picture.size();
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes,
    // before the width is used as a divisor.
    if (!(natural.width > 0) || !(natural.height > 0)) {
        return Size{};
    }
    // One scale for both sides keeps the proportions: 800 × 600 with 300 available becomes 300 ×
    // 225, and with 10 available 40 × 30. A picture 20 wide would get a scale of at least 2, which
    // the cap brings back to 1.
    double scale = std::min(1.0, std::max(minimumFittedWidth, maxWidth) / natural.width);
    return Size{roundedHalfAway(natural.width * scale), roundedHalfAway(natural.height * scale)};
}

Rect ImageAttachmentCell::cellFrame(platform::TextContainer* container, Rect proposedLineFragment,
                                    Point glyphPosition, std::int64_t) const {
    platform::requireMainThread();
    double padding = container ? container->lineFragmentPadding() : 0;
    // Room from the glyph to the fragment's right edge, less the padding there: 500 - 120 - 5
    // leaves 375. Late on a line this can be negative, which fittedSize raises to its minimum
    // width.
    double available = proposedLineFragment.maxX() - glyphPosition.x - padding;
    return Rect(Point{}, fittedSize(available));
}

Size ImageAttachmentCell::cellSize() const {
    platform::requireMainThread();
    // No line is known here, so passing the picture's own width gives a scale of 1 and its natural
    // size in whole points.
    return fittedSize(picture.size().width);
}

void ImageAttachmentCell::draw(cairo_t* cr, Rect frame,
                               const platform::Appearance& appearance) const {
    platform::checkMainThread();
    picture.draw(cr, frame, appearance);
}

} // namespace quillmere
