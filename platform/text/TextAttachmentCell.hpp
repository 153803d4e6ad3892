#pragma once

#include "platform/graphics/Appearance.hpp"
#include "platform/graphics/Geometry.hpp"

#include <cstdint>

typedef struct _cairo cairo_t;

namespace platform {

class TextContainer; // platform/text/TextContainer.hpp

// Lays out and draws the content of a text attachment. Subclasses override the operations they
// need; the base is an empty cell of size zero standing on the baseline.
class TextAttachmentCell {
public:
    virtual ~TextAttachmentCell() = default;

    // The cell's natural size in points. Base: (0, 0).
    virtual Size cellSize() const;

    // Offset of the cell's origin from the baseline, in points, y growing upwards as in a
    // line's coordinates: (0, −2) puts the bottom of the cell 2 points below the baseline.
    // Base: (0, 0), the cell stands on the baseline.
    virtual Point cellBaselineOffset() const;

    // The cell's frame for a line: proposedLineFragment is the line fragment rectangle, glyph-
    // Position the glyph's position in it, characterIndex the attachment character's index.
    // The layout manager reserves the frame's width on the line and its height above the
    // baseline from origin.y. Base: origin cellBaselineOffset(), size cellSize().
    virtual Rect cellFrame(TextContainer* container, Rect proposedLineFragment, Point glyphPosition,
                           std::int64_t characterIndex) const;

    // Draws the cell into frame, in the flipped coordinates of the view (y grows downwards),
    // resolving colours against appearance. Base: draws nothing.
    virtual void draw(cairo_t* cr, Rect frame, const Appearance& appearance) const;
};

} // namespace platform
