#include "platform/graphics/Image.hpp"

#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/graphics/SymbolShapes.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>

namespace platform {

struct Image::Impl {
    enum class Kind { bitmap, vector, symbol };

    Kind kind = Kind::bitmap;
    Size size;                          // points
    CairoSurfacePtr surface;            // bitmap: ARGB32 pixels; vector: recording of the SVG
    Size surfaceSize;                   // extent of `surface` in its own units
    const SymbolShape* shape = nullptr; // symbol only
    std::string symbolName;             // symbol only
    SymbolConfiguration configuration;  // symbol only
    std::string accessibilityDescription;
};

namespace {

// Point size of a symbol with no configured size: that of ordinary interface text.
constexpr double defaultSymbolPointSize = 13;

// The largest bitmap kept in memory, in pixels per side and in all. A larger picture keeps its
// size in points but is decoded at a reduced resolution (Cairo cannot hold more than 32767
// pixels per side, and a huge decode could exhaust memory).
constexpr int maxBitmapSide = 16384;
constexpr double maxBitmapPixels = 6144.0 * 6144.0;

// Stroke width of a symbol, as a fraction of its point size, by weight.
double strokeFactor(FontWeight weight) {
    switch (weight) {
    case FontWeight::ultraLight:
        return 0.04;
    case FontWeight::thin:
        return 0.05;
    case FontWeight::light:
        return 0.065;
    case FontWeight::regular:
        return 0.08;
    case FontWeight::medium:
        return 0.09;
    case FontWeight::semibold:
        return 0.105;
    case FontWeight::bold:
        return 0.12;
    case FontWeight::heavy:
        return 0.14;
    case FontWeight::black:
        return 0.16;
    }
    return 0.08;
}

// Copies a pixbuf (RGB or RGBA, 8 bits) into a Cairo image surface with premultiplied alpha.
CairoSurfacePtr surfaceFromPixbuf(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4))
        return nullptr;
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_surface_flush(surface.get());
    const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
    const int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* target = cairo_image_surface_get_data(surface.get());
    const int targetStride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        const guchar* in = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        auto* out =
            reinterpret_cast<uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * targetStride);
        for (int x = 0; x < width; ++x, in += channels) {
            const uint32_t a = channels == 4 ? in[3] : 255;
            const auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
            out[x] =
                a << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

std::shared_ptr<Image::Impl> loadBitmap(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    const double scale =
        std::min({1.0, double(maxBitmapSide) / width, double(maxBitmapSide) / height,
                  std::sqrt(maxBitmapPixels / (double(width) * height))});
    GError* rawError = nullptr;
    GObjectPtr<GdkPixbuf> pixbuf(scale < 1 ? gdk_pixbuf_new_from_file_at_scale(
                                                 path.c_str(), std::max(1, int(width * scale)),
                                                 std::max(1, int(height * scale)), TRUE, &rawError)
                                           : gdk_pixbuf_new_from_file(path.c_str(), &rawError));
    GErrorPtr error(rawError);
    if (!pixbuf)
        return nullptr;
    // Turn JPEG and TIFF pictures upright as their orientation tag says.
    GObjectPtr<GdkPixbuf> upright(gdk_pixbuf_apply_embedded_orientation(pixbuf.get()));
    GdkPixbuf* picture = upright ? upright.get() : pixbuf.get();
    auto impl = std::make_shared<Image::Impl>();
    impl->surface = surfaceFromPixbuf(picture);
    if (!impl->surface)
        return nullptr;
    impl->surfaceSize = {double(gdk_pixbuf_get_width(picture)),
                         double(gdk_pixbuf_get_height(picture))};
    // The natural size, also when the bitmap was decoded smaller; orientations 5 to 8 turn the
    // picture by a quarter, which swaps its sides.
    const char* orientation = gdk_pixbuf_get_option(pixbuf.get(), "orientation");
    const bool turned = upright && orientation && orientation[0] >= '5' && orientation[0] <= '8' &&
                        orientation[1] == '\0';
    impl->size = turned ? Size{double(height), double(width)} : Size{double(width), double(height)};
    return impl;
}

// The size an SVG document asks for, in points (72 dots per inch: 1pt is one point).
Size svgSize(RsvgHandle* handle) {
    gdouble width = 0, height = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height))
        return {width, height};
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox,
                                         &viewBox);
    return hasViewBox ? Size{viewBox.width, viewBox.height} : Size{};
}

// An SVG is rendered once into a Cairo recording surface, which is replayed at the scale of
// every later drawing, so the picture stays sharp at any size.
std::shared_ptr<Image::Impl> loadVector(const std::string& path) {
    GError* rawError = nullptr;
    GObjectPtr<RsvgHandle> handle(rsvg_handle_new_from_file(path.c_str(), &rawError));
    GErrorPtr error(rawError);
    if (!handle)
        return nullptr;
    rsvg_handle_set_dpi(handle.get(), 72);
    const Size size = svgSize(handle.get());
    if (!(size.width >= 0 && size.height >= 0) || !std::isfinite(size.width) ||
        !std::isfinite(size.height))
        return nullptr;
    auto impl = std::make_shared<Image::Impl>();
    impl->kind = Image::Impl::Kind::vector;
    impl->size = size;
    impl->surfaceSize = size;
    const cairo_rectangle_t extents{0, 0, size.width, size.height};
    impl->surface.reset(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
    CairoPtr cr(cairo_create(impl->surface.get()));
    const RsvgRectangle viewport{0, 0, size.width, size.height};
    if (size.width > 0 && size.height > 0 &&
        !rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &rawError)) {
        GErrorPtr renderError(rawError);
        return nullptr;
    }
    return impl;
}

void drawSurface(cairo_t* cr, const Image::Impl& impl, const Rect& rect, double fraction) {
    if (!impl.surface || impl.surfaceSize.width <= 0 || impl.surfaceSize.height <= 0)
        return;
    CairoSaveGuard guard(cr);
    cairo_translate(cr, rect.minX(), rect.minY());
    cairo_scale(cr, rect.width() / impl.surfaceSize.width, rect.height() / impl.surfaceSize.height);
    cairo_rectangle(cr, 0, 0, impl.surfaceSize.width, impl.surfaceSize.height);
    cairo_clip(cr);
    cairo_set_source_surface(cr, impl.surface.get(), 0, 0);
    if (impl.kind == Image::Impl::Kind::bitmap) {
        // Pad so that the edges do not fade into transparency when the bitmap is scaled.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    }
    cairo_paint_with_alpha(cr, fraction);
}

void drawSymbol(cairo_t* cr, const Image::Impl& impl, const Rect& rect,
                const Appearance& appearance, double fraction) {
    const SymbolConfiguration& config = impl.configuration;
    const double pointSize = config.pointSize > 0 ? config.pointSize : defaultSymbolPointSize;
    const Color primary = config.paletteColors.empty() ? Color::label() : config.paletteColors[0];
    const Color secondary = config.paletteColors.size() > 1 ? config.paletteColors[1] : primary;
    // Strokes scale with the rectangle the symbol is drawn into.
    const double scale = std::min(rect.width() / impl.size.width, rect.height() / impl.size.height);
    const SymbolStyle style{pointSize * strokeFactor(config.weight.value_or(FontWeight::regular)) *
                                scale,
                            primary, secondary, &appearance};
    CairoSaveGuard guard(cr);
    if (fraction < 1)
        cairo_push_group(cr);
    impl.shape->draw(cr, rect.standardized(), style);
    if (fraction < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, fraction);
    }
}

} // namespace

// MARK: SymbolConfiguration

SymbolConfiguration SymbolConfiguration::withPointSize(double pointSize, FontWeight weight) {
    SymbolConfiguration c;
    c.pointSize = pointSize;
    c.weight = weight;
    return c;
}

SymbolConfiguration SymbolConfiguration::withPaletteColors(std::vector<Color> colors) {
    SymbolConfiguration c;
    c.paletteColors = std::move(colors);
    return c;
}

SymbolConfiguration SymbolConfiguration::applying(const SymbolConfiguration& other) const {
    SymbolConfiguration c = *this;
    if (other.pointSize > 0)
        c.pointSize = other.pointSize;
    if (other.weight)
        c.weight = other.weight;
    if (!other.paletteColors.empty())
        c.paletteColors = other.paletteColors;
    return c;
}

// MARK: Image

std::optional<Image> Image::fromFile(const std::string& path) {
    // Only regular files: reading a FIFO or a device named by a document would block or never
    // end.
    if (path.empty() || !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
        return std::nullopt;
    int width = 0, height = 0;
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
    if (!format)
        return std::nullopt;
    gchar* rawName = gdk_pixbuf_format_get_name(format);
    const bool isSVG = rawName && std::string_view(rawName) == "svg";
    g_free(rawName);
    auto impl = isSVG ? loadVector(path) : loadBitmap(path, width, height);
    if (!impl)
        return std::nullopt;
    return Image(std::move(impl));
}

std::optional<Image> Image::systemSymbol(std::string_view name,
                                         std::string accessibilityDescription) {
    const SymbolShape* shape = findSymbolShape(name);
    if (!shape)
        return std::nullopt;
    auto impl = std::make_shared<Impl>();
    impl->kind = Impl::Kind::symbol;
    impl->shape = shape;
    impl->symbolName = std::string(name);
    impl->size = {shape->aspect.width * defaultSymbolPointSize,
                  shape->aspect.height * defaultSymbolPointSize};
    impl->accessibilityDescription = std::move(accessibilityDescription);
    return Image(std::move(impl));
}

Image Image::withSymbolConfiguration(const SymbolConfiguration& configuration) const {
    if (impl_->kind != Impl::Kind::symbol)
        return *this;
    auto impl = std::make_shared<Impl>();
    impl->kind = Impl::Kind::symbol;
    impl->shape = impl_->shape;
    impl->symbolName = impl_->symbolName;
    impl->accessibilityDescription = impl_->accessibilityDescription;
    impl->configuration = impl_->configuration.applying(configuration);
    const double pointSize =
        impl->configuration.pointSize > 0 ? impl->configuration.pointSize : defaultSymbolPointSize;
    impl->size = {impl->shape->aspect.width * pointSize, impl->shape->aspect.height * pointSize};
    return Image(std::move(impl));
}

Size Image::size() const { return impl_->size; }
bool Image::isSymbol() const { return impl_->kind == Impl::Kind::symbol; }

const std::string& Image::symbolName() const { return impl_->symbolName; }

const std::string& Image::accessibilityDescription() const {
    return impl_->accessibilityDescription;
}

void Image::draw(cairo_t* cr, const Rect& rect, const Appearance& appearance,
                 double fraction) const {
    if (!cr || rect.isEmpty() || impl_->size.width <= 0 || impl_->size.height <= 0)
        return;
    fraction = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    if (impl_->kind == Impl::Kind::symbol)
        drawSymbol(cr, *impl_, rect.standardized(), appearance, fraction);
    else
        drawSurface(cr, *impl_, rect.standardized(), fraction);
}

} // namespace platform
