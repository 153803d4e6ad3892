#pragma once

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/Geometry.hpp"

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a symbol image is drawn: its point size (the size of the text it stands beside), the
// weight of its strokes and its colours. A zero point size, an unset weight or an empty
// palette mean "not set"; applying one configuration over another keeps what is set.
struct SymbolConfiguration {
    double pointSize = 0;             // points; 0: not set
    std::optional<FontWeight> weight; // not set: regular
    std::vector<Color> paletteColors; // first: main colour, second: accents; empty: label

    static SymbolConfiguration withPointSize(double pointSize, FontWeight weight);
    static SymbolConfiguration withPaletteColors(std::vector<Color> colors);
    // This configuration with everything `other` sets replacing what it had.
    SymbolConfiguration applying(const SymbolConfiguration& other) const;
};

// A picture: a bitmap decoded by gdk-pixbuf (PNG, JPEG, GIF, WebP and the other formats it has
// loaders for), a vector picture rendered by librsvg (SVG), or one of the layer's own symbol
// images drawn with Cairo paths. A cheap value; copies share the decoded picture, which never
// changes. Sizes are in points (one bitmap pixel is one point).
class Image {
public:
    // The picture in a file; nothing when the file is missing, unreadable or not a picture.
    static std::optional<Image> fromFile(const std::string& path);

    // The symbol of that name ("photo", "pencil", "eye", "list.bullet.indent"), or nothing
    // when there is no such symbol.
    static std::optional<Image> systemSymbol(std::string_view name,
                                             std::string accessibilityDescription = {});
    // A symbol with the configuration applied over its own; other images are returned as they
    // are.
    Image withSymbolConfiguration(const SymbolConfiguration& configuration) const;

    Size size() const;
    bool isSymbol() const;
    // The symbol's name; empty for other images.
    const std::string& symbolName() const;
    const std::string& accessibilityDescription() const;

    // Draws the whole picture scaled into the rectangle (flipped coordinates: the picture's
    // top is at rect.minY), source-over, with the opacity `fraction` (0...1). Dynamic colours
    // of a symbol resolve against the appearance. An empty rectangle draws nothing.
    void draw(cairo_t* cr, const Rect& rect, const Appearance& appearance = Appearance::light(),
              double fraction = 1) const;

    bool isIdenticalTo(const Image& other) const { return impl_ == other.impl_; }

    struct Impl;

private:
    explicit Image(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

    std::shared_ptr<const Impl> impl_; // never null
};

} // namespace platform
