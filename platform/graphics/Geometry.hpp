#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// Points, sizes and rectangles in points (double precision). Every view is flipped: y grows
// downwards, so minY is the top edge and maxY the bottom edge of a rectangle.

namespace platform {

// Points and sizes have constructors rather than being aggregates, so that Point(x, y) and
// Size(width, height) build them with every compiler (clang 14 has no parenthesised aggregate
// initialisation).
struct Point {
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double x, double y) : x(x), y(y) {}

    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double width, double height) : width(width), height(height) {}

    friend constexpr bool operator==(const Size&, const Size&) = default;
};

// Insets from each edge of a rectangle, in points.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A rectangle; a negative width or height is allowed and means the rectangle extends to the
// left of / above its origin (minX, maxX and friends take care of that). The null rectangle
// (Rect::null()) is the "no rectangle at all" value: the union of nothing and the result of
// intersecting rectangles that do not meet. It is empty and is the identity of union().
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height)
        : origin{x, y}, size{width, height} {}

    static constexpr Rect zero() { return Rect(); }
    static constexpr Rect null() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return Rect(inf, inf, 0, 0);
    }

    constexpr double x() const { return origin.x; }
    constexpr double y() const { return origin.y; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    constexpr double minX() const { return std::min(origin.x, origin.x + size.width); }
    constexpr double maxX() const { return std::max(origin.x, origin.x + size.width); }
    constexpr double midX() const { return (minX() + maxX()) / 2; }
    constexpr double minY() const { return std::min(origin.y, origin.y + size.height); }
    constexpr double maxY() const { return std::max(origin.y, origin.y + size.height); }
    constexpr double midY() const { return (minY() + maxY()) / 2; }

    constexpr bool isNull() const {
        return origin.x == std::numeric_limits<double>::infinity() ||
               origin.y == std::numeric_limits<double>::infinity();
    }
    // Empty: null, or no area (zero width or zero height).
    constexpr bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    // The same rectangle with a non-negative width and height.
    constexpr Rect standardized() const {
        if (isNull())
            return *this;
        return Rect(minX(), minY(), maxX() - minX(), maxY() - minY());
    }

    // Half-open containment: the top and left edges are inside, the bottom and right are not.
    constexpr bool contains(Point p) const {
        return !isEmpty() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    constexpr bool contains(const Rect& r) const {
        if (isNull() || r.isNull())
            return false;
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }

    // The smallest rectangle holding both. The null rectangle adds nothing; an empty but
    // non-null rectangle still counts with its position.
    constexpr Rect unionWith(const Rect& r) const {
        if (isNull())
            return r.standardized();
        if (r.isNull())
            return standardized();
        const double x0 = std::min(minX(), r.minX());
        const double y0 = std::min(minY(), r.minY());
        return Rect(x0, y0, std::max(maxX(), r.maxX()) - x0, std::max(maxY(), r.maxY()) - y0);
    }

    // The common part; the null rectangle when the two do not overlap (touching edges do
    // overlap, giving a rectangle of zero width or height).
    constexpr Rect intersection(const Rect& r) const {
        if (isNull() || r.isNull())
            return null();
        const double x0 = std::max(minX(), r.minX());
        const double y0 = std::max(minY(), r.minY());
        const double x1 = std::min(maxX(), r.maxX());
        const double y1 = std::min(maxY(), r.maxY());
        if (x1 < x0 || y1 < y0)
            return null();
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // Whether the two share some area (not only an edge).
    constexpr bool intersects(const Rect& r) const { return !intersection(r).isEmpty(); }

    // Shrinks by dx on the left and the right and by dy on the top and the bottom (negative
    // values grow it). A rectangle shrunk below zero size becomes null.
    constexpr Rect insetBy(double dx, double dy) const {
        if (isNull())
            return *this;
        Rect r = standardized();
        r = Rect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
        return (r.size.width < 0 || r.size.height < 0) ? null() : r;
    }
    constexpr Rect inset(const EdgeInsets& e) const {
        if (isNull())
            return *this;
        Rect r = standardized();
        r = Rect(r.origin.x + e.left, r.origin.y + e.top, r.size.width - e.left - e.right,
                 r.size.height - e.top - e.bottom);
        return (r.size.width < 0 || r.size.height < 0) ? null() : r;
    }
    constexpr Rect offsetBy(double dx, double dy) const {
        if (isNull())
            return *this;
        return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
    }

    // The smallest rectangle with whole-number edges that holds this one.
    Rect integral() const {
        if (isNull())
            return *this;
        const double x0 = std::floor(minX());
        const double y0 = std::floor(minY());
        return Rect(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
    }

    friend constexpr bool operator==(const Rect& a, const Rect& b) {
        if (a.isNull() || b.isNull())
            return a.isNull() && b.isNull();
        return a.origin == b.origin && a.size == b.size;
    }
};

} // namespace platform
