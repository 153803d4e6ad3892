/*
 * Paints rectangles, rounded rectangles and open polylines in a single colour through Cairo. The
 * painting functions share one sequence: return on degenerate input, take a CairoSaveGuard, drop
 * the old path, build the new one, set the source and line style, then fill or stroke. Cairo's
 * saved state does not include the path, so a path the caller had under construction is gone after
 * a call that paints.
 */
#include "platform/graphics/Drawing.hpp"

#include "platform/graphics/GraphicsHandles.hpp"

#include <algorithm>

namespace platform {

namespace {

// Distance of a cubic Bézier control point from a corner's end for a quarter ellipse.
constexpr double kappa = 0.5522847498;

cairo_line_cap_t cairoCap(LineCap cap) {
    switch (cap) {
    case LineCap::round:
        return CAIRO_LINE_CAP_ROUND;
    case LineCap::square:
        return CAIRO_LINE_CAP_SQUARE;
    case LineCap::butt:
        break;
    }
    return CAIRO_LINE_CAP_BUTT;
}

} // namespace

void setSourceColor(cairo_t* cr, const Color& color, const Appearance& appearance) {
    const RGBA c = color.resolve(appearance);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

void addRoundedRectPath(cairo_t* cr, const Rect& rect, double radiusX, double radiusY) {
    if (rect.isEmpty())
        return;
    const Rect r = rect.standardized();
    // std::clamp needs an upper bound of at least 0, hence the standardised rectangle. A width of
    // 20 with radiusX 15 gives rx 10, and the straight top edge shrinks to nothing.
    const double rx = std::clamp(radiusX, 0.0, r.width() / 2);
    const double ry = std::clamp(radiusY, 0.0, r.height() / 2);
    // One zero radius is enough to make the corners square, whatever the other radius is.
    if (rx == 0 || ry == 0) {
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        return;
    }
    const double x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    // With rx 10, cx is about 5.52, so the top right curve leaves x1 - 10 with its first control
    // point at about x1 - 4.48.
    const double cx = rx * kappa, cy = ry * kappa;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x0 + rx, y0);
    cairo_line_to(cr, x1 - rx, y0);
    cairo_curve_to(cr, x1 - rx + cx, y0, x1, y0 + ry - cy, x1, y0 + ry);
    cairo_line_to(cr, x1, y1 - ry);
    cairo_curve_to(cr, x1, y1 - ry + cy, x1 - rx + cx, y1, x1 - rx, y1);
    cairo_line_to(cr, x0 + rx, y1);
    cairo_curve_to(cr, x0 + rx - cx, y1, x0, y1 - ry + cy, x0, y1 - ry);
    cairo_line_to(cr, x0, y0 + ry);
    cairo_curve_to(cr, x0, y0 + ry - cy, x0 + rx - cx, y0, x0 + rx, y0);
    cairo_close_path(cr);
}

void fillRect(cairo_t* cr, const Rect& rect, const Color& color, const Appearance& appearance) {
    fillRoundedRect(cr, rect, 0, 0, color, appearance);
}

void fillRoundedRect(cairo_t* cr, const Rect& rect, double radiusX, double radiusY,
                     const Color& color, const Appearance& appearance) {
    if (rect.isEmpty())
        return;
    CairoSaveGuard guard(cr);
    cairo_new_path(cr);
    addRoundedRectPath(cr, rect, radiusX, radiusY);
    setSourceColor(cr, color, appearance);
    cairo_fill(cr);
}

void strokeRoundedRect(cairo_t* cr, const Rect& rect, double radiusX, double radiusY,
                       double lineWidth, const Color& color, const Appearance& appearance) {
    // Written as a negated comparison so that a NaN width is rejected along with zero and negative
    // ones.
    if (rect.isEmpty() || !(lineWidth > 0))
        return;
    CairoSaveGuard guard(cr);
    cairo_new_path(cr);
    addRoundedRectPath(cr, rect, radiusX, radiusY);
    setSourceColor(cr, color, appearance);
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

void strokePolyline(cairo_t* cr, std::initializer_list<Point> points, double lineWidth, LineCap cap,
                    const Color& color, const Appearance& appearance) {
    if (points.size() < 2 || !(lineWidth > 0))
        return;
    CairoSaveGuard guard(cr);
    cairo_new_path(cr);
    const Point* p = points.begin();
    cairo_move_to(cr, p->x, p->y);
    for (++p; p != points.end(); ++p)
        cairo_line_to(cr, p->x, p->y);
    setSourceColor(cr, color, appearance);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, cairoCap(cap));
    // Cap and join are both set here, so whatever the caller left in the context does not affect
    // the line.
    cairo_set_line_join(cr, cap == LineCap::round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr);
}

} // namespace platform
