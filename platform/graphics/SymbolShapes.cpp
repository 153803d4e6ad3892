/*
 * Draws a small fixed set of vector symbols with cairo and looks them up by name. A caller gets a
 * table entry from the lookup, sizes a box from its aspect, and calls its draw function with that
 * box and a style. The draw functions keep no state between calls; line width, colours and
 * appearance all come from the style, whose appearance pointer is dereferenced and so must not be
 * null.
 */
#include "platform/graphics/SymbolShapes.hpp"

#include "platform/graphics/Drawing.hpp"
#include "platform/graphics/GraphicsHandles.hpp"

#include <cmath>

namespace platform {

namespace {

// Every shape is drawn into `box` (flipped coordinates), with positions given as fractions of
// the box so that the symbol scales with its point size.

Point at(const Rect& box, double fx, double fy) {
    // Fractions outside 0 to 1 are allowed and land outside the box; the eye's control points rely
    // on this.
    return {box.minX() + fx * box.width(), box.minY() + fy * box.height()};
}

void fillCircle(cairo_t* cr, Point centre, double radius, const Color& color,
                const Appearance& appearance) {
    // Without a fresh path, cairo_arc would join the circle to any current point with a straight
    // line.
    cairo_new_path(cr);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * M_PI);
    setSourceColor(cr, color, appearance);
    cairo_fill(cr);
}

// A framed picture with a mountain and a sun.
void drawPhoto(cairo_t* cr, const Rect& box, const SymbolStyle& s) {
    // A stroke straddles its path, so insetting by half the line width keeps the frame's outer
    // edge on the box.
    const Rect frame = box.insetBy(s.lineWidth / 2, s.lineWidth / 2);
    strokeRoundedRect(cr, frame, 0.18 * box.height(), 0.18 * box.height(), s.lineWidth, s.primary,
                      *s.appearance);
    cairo_new_path(cr);
    for (auto [fx, fy] :
         {std::pair{0.14, 0.80}, {0.38, 0.47}, {0.56, 0.67}, {0.68, 0.55}, {0.86, 0.80}}) {
        const Point p = at(box, fx, fy);
        // On the empty path the first cairo_line_to acts as a move, so the loop needs no special
        // first point.
        cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
    setSourceColor(cr, s.primary, *s.appearance);
    cairo_fill(cr);
    fillCircle(cr, at(box, 0.70, 0.32), 0.09 * box.height(), s.secondary, *s.appearance);
}

// A pencil pointing to the lower left.
void drawPencil(cairo_t* cr, const Rect& box, const SymbolStyle& s) {
    CairoSaveGuard guard(cr);
    const double unit = std::min(box.width(), box.height());
    cairo_translate(cr, box.midX(), box.midY());
    // With y pointing down, 135° turns the tip from (0.5, 0) to about (-0.35, 0.35), the lower
    // left.
    cairo_rotate(cr, 3 * M_PI / 4);
    cairo_scale(cr, unit, unit);
    // Body with a rounded back end, outlined.
    cairo_new_path(cr);
    cairo_move_to(cr, 0.22, -0.12);
    cairo_line_to(cr, -0.40, -0.12);
    // The negative direction sweeps through the far left, so the end bulges outwards to x = -0.52.
    cairo_arc_negative(cr, -0.40, 0, 0.12, -M_PI / 2, M_PI / 2);
    cairo_line_to(cr, 0.22, 0.12);
    cairo_close_path(cr);
    setSourceColor(cr, s.primary, *s.appearance);
    // The pen is scaled along with the drawing, so dividing by the unit restores the width in
    // points.
    cairo_set_line_width(cr, s.lineWidth / unit);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // Sharpened tip, filled.
    cairo_move_to(cr, 0.26, -0.12);
    cairo_line_to(cr, 0.50, 0);
    cairo_line_to(cr, 0.26, 0.12);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// An open eye: an almond outline with a round pupil.
void drawEye(cairo_t* cr, const Rect& box, const SymbolStyle& s) {
    const Rect b = box.insetBy(s.lineWidth / 2, s.lineWidth / 2);
    const Point left = at(b, 0, 0.5), right = at(b, 1, 0.5);
    // The control points overshoot, but the curve does not: at its middle the upper lid reaches
    // 0.25 × 0.5 - 0.75 × 0.12 = 0.035 of the height.
    const Point u1 = at(b, 0.27, -0.12), u2 = at(b, 0.73, -0.12);
    const Point l1 = at(b, 0.73, 1.12), l2 = at(b, 0.27, 1.12);
    cairo_new_path(cr);
    cairo_move_to(cr, left.x, left.y);
    cairo_curve_to(cr, u1.x, u1.y, u2.x, u2.y, right.x, right.y);
    cairo_curve_to(cr, l1.x, l1.y, l2.x, l2.y, left.x, left.y);
    cairo_close_path(cr);
    setSourceColor(cr, s.primary, *s.appearance);
    cairo_set_line_width(cr, s.lineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    fillCircle(cr, at(box, 0.5, 0.5), 0.24 * box.height(), s.primary, *s.appearance);
}

// A bulleted list whose second and third rows are indented.
void drawIndentedList(cairo_t* cr, const Rect& box, const SymbolStyle& s) {
    const double rows[] = {0.18, 0.5, 0.82};
    for (int i = 0; i < 3; ++i) {
        // Indented rows move the bullet from 0.08 to 0.36 and the line's start from 0.26 to 0.54;
        // all lines end at 0.96.
        const double indent = i == 0 ? 0 : 0.28;
        fillCircle(cr, at(box, 0.08 + indent, rows[i]), 0.09 * box.height(), s.primary,
                   *s.appearance);
        strokePolyline(cr, {at(box, 0.26 + indent, rows[i]), at(box, 0.96, rows[i])}, s.lineWidth,
                       LineCap::round, s.primary, *s.appearance);
    }
}

constexpr SymbolShape shapes[] = {
    {"photo", {1.25, 1.0}, drawPhoto},
    {"pencil", {1.0, 1.0}, drawPencil},
    {"eye", {1.4, 0.9}, drawEye},
    {"list.bullet.indent", {1.25, 1.0}, drawIndentedList},
};

} // namespace

// Matches the whole name, case included. The result points into a static table, so it stays valid
// and must not be freed.
const SymbolShape* findSymbolShape(std::string_view name) {
    for (const SymbolShape& shape : shapes) {
        if (shape.name == name)
            return &shape;
    }
    return nullptr;
}

} // namespace platform
