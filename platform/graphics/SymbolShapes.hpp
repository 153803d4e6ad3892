#pragma once

// The outlines of the layer's symbol images, shared by Image.cpp only.

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Geometry.hpp"

#include <cairo.h>

#include <string_view>

namespace platform {

struct SymbolStyle {
    double lineWidth; // points
    Color primary;
    Color secondary;
    const Appearance* appearance;
};

struct SymbolShape {
    std::string_view name;
    Size aspect; // size of the symbol at a point size of 1
    void (*draw)(cairo_t* cr, const Rect& box, const SymbolStyle& style);
};

// The shape of that name, or null.
const SymbolShape* findSymbolShape(std::string_view name);

} // namespace platform
