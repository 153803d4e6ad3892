#pragma once

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Geometry.hpp"

#include <cairo.h>

// Small Cairo drawing helpers shared by the views, the layout manager and the images. All take
// flipped coordinates (y grows downwards) and resolve colours against the given appearance.

namespace platform {

// Sets the Cairo source to the colour as it is in the appearance.
void setSourceColor(cairo_t* cr, const Color& color, const Appearance& appearance);

// Appends a closed rounded-rectangle path. Each radius is clamped to half the rectangle's
// width (radiusX) or height (radiusY); zero radii give a plain rectangle, and different radii
// give elliptical corners. An empty or null rectangle appends nothing.
void addRoundedRectPath(cairo_t* cr, const Rect& rect, double radiusX, double radiusY);

void fillRect(cairo_t* cr, const Rect& rect, const Color& color, const Appearance& appearance);
void fillRoundedRect(cairo_t* cr, const Rect& rect, double radiusX, double radiusY,
                     const Color& color, const Appearance& appearance);
// Strokes the outline of the rounded rectangle centred on its edge.
void strokeRoundedRect(cairo_t* cr, const Rect& rect, double radiusX, double radiusY,
                       double lineWidth, const Color& color, const Appearance& appearance);

enum class LineCap { butt, round, square };

// Strokes the open polyline through the points, with round joins when the cap is round.
void strokePolyline(cairo_t* cr, std::initializer_list<Point> points, double lineWidth, LineCap cap,
                    const Color& color, const Appearance& appearance);

} // namespace platform
