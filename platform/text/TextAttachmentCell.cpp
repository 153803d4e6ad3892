/*
 * Supplies the base cell's defaults; cellFrame calls the virtual size and offset, so a subclass
 * overriding either also changes its frame.
 */
#include "platform/text/TextAttachmentCell.hpp"

namespace platform {

Size TextAttachmentCell::cellSize() const { return {}; }

Point TextAttachmentCell::cellBaselineOffset() const { return {}; }

Rect TextAttachmentCell::cellFrame(TextContainer*, Rect, Point, std::int64_t) const {
    return Rect(cellBaselineOffset(), cellSize());
}

void TextAttachmentCell::draw(cairo_t*, Rect, const Appearance&) const {}

} // namespace platform
