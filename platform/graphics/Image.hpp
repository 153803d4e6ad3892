#pragma once

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/Geometry.hpp"

#include <cairo.h>

#include <limits>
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

// A picture: a bitmap decoded by gdk-pixbuf or, for PNG, by libpng (PNG, JPEG, GIF, WebP and the
// other formats gdk-pixbuf has loaders for), a vector picture rasterised by librsvg (SVG), or one
// of the layer's own symbol images drawn with Cairo paths. A cheap value; copies share the
// decoded picture, which never changes. Sizes are in points (one bitmap pixel is one point); a
// picture keeps its natural size however many pixels it was decoded at.
class Image {
public:
    // How large a picture from a file may be decoded: at `scale` pixels a point, and a picture
    // wider than `maxWidth` as if it were that wide; a bitmap never gets more pixels than its
    // file holds. Its size stays the natural one and drawing scales the pixels. A picture that
    // would need more than `maxPixels` is not loaded.
    struct DecodeLimit {
        double maxWidth = std::numeric_limits<double>::infinity();  // points
        double scale = 1;                                           // pixels per point
        double maxPixels = std::numeric_limits<double>::infinity(); // decoded pixels in all
    };

    // The picture in a file, decoded within the limit (and never beyond 4096 × 4096 pixels or
    // 16384 a side, whatever the limit); nothing when the file is missing, unreadable, not a
    // picture, or beyond the limit's pixels. Only the header is read before the decoded size is
    // known: a picture refused for its size costs no decoding.
    static std::optional<Image> fromFile(const std::string& path, const DecodeLimit& limit);
    static std::optional<Image> fromFile(const std::string& path) { return fromFile(path, {}); }

    // The symbol of that name ("photo", "pencil", "eye", "list.bullet.indent"), or nothing
    // when there is no such symbol.
    static std::optional<Image> systemSymbol(std::string_view name,
                                             std::string accessibilityDescription = {});
    // A symbol with the configuration applied over its own; other images are returned as they
    // are.
    Image withSymbolConfiguration(const SymbolConfiguration& configuration) const;

    Size size() const;
    // The pixels held for the picture (at most its size × the decode scale); (0, 0) for a symbol,
    // which is drawn from paths, and for a picture without a positive size.
    Size pixelSize() const;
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
