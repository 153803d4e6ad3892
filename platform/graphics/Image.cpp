#include "platform/graphics/Image.hpp"

#include "platform/foundation/FileAccess.hpp"
#include "platform/foundation/GLibHandles.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/graphics/SVGReferences.hpp"
#include "platform/graphics/ScaledPNG.hpp"
#include "platform/graphics/SymbolShapes.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace platform {

struct Image::Impl {
    enum class Kind { bitmap, symbol };

    Kind kind = Kind::bitmap;
    Size size;                          // points
    CairoSurfacePtr surface;            // bitmap: ARGB32 pixels; null for an empty picture
    Size surfaceSize;                   // pixels of `surface`
    const SymbolShape* shape = nullptr; // symbol only
    std::string symbolName;             // symbol only
    SymbolConfiguration configuration;  // symbol only
    std::string accessibilityDescription;
};

namespace {

// Point size of a symbol with no configured size: that of ordinary interface text.
constexpr double defaultSymbolPointSize = 13;

// The most pixels one decoded picture holds, per side and in all, whatever the decode limit: a
// larger picture keeps its size in points but gets fewer pixels. Cairo cannot hold more than
// 32767 pixels a side; 4096 × 4096 pixels are 64 MB.
constexpr double maxDecodedSide = 16384;
constexpr double maxDecodedPixels = 4096.0 * 4096.0;

// The most pixels a file may declare. Formats that shrink while decoding (PNG here, JPEG and
// WebP in gdk-pixbuf) need memory only for the result, but time for every pixel: a few kilobytes
// of PNG can declare gigapixels. The other formats decode every pixel into memory before
// scaling (4 bytes each: 151 MB at this bound, given back at once).
constexpr double maxShrinkingSourcePixels = 16384.0 * 16384.0;
constexpr double maxWholeSourcePixels = 6144.0 * 6144.0;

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

// Decoded pixels per point of a picture of the size (points, positive): the limit's scale,
// shrunk so that the picture is no wider than the limit's width, then to the per-picture bounds.
// A bitmap, whose points are its pixels, is never given more pixels than it has.
enum class Resolution { bitmap, vector };
double decodeFactor(Size size, const Image::DecodeLimit& limit, Resolution resolution) {
    double factor = limit.scale > 0 && std::isfinite(limit.scale) ? limit.scale : 1;
    if (limit.maxWidth < size.width)
        factor *= std::max(limit.maxWidth, 0.0) / size.width;
    if (resolution == Resolution::bitmap)
        factor = std::min(factor, 1.0);
    return std::min({factor, maxDecodedSide / size.width, maxDecodedSide / size.height,
                     std::sqrt(maxDecodedPixels / size.width / size.height)});
}

// Whole pixels, at least one a side, of a picture of the size decoded at the factor.
Size pixelsAt(Size size, double factor) {
    return {std::max(1.0, std::round(size.width * factor)),
            std::max(1.0, std::round(size.height * factor))};
}

bool fitsLimit(Size pixels, const Image::DecodeLimit& limit) {
    return !(pixels.width * pixels.height > limit.maxPixels);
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

// A picture decoded by gdk-pixbuf at the size (pixels, as stored in the file) and turned
// upright as its orientation tag says (JPEG and TIFF).
struct UprightPixels {
    CairoSurfacePtr surface;
    // Turned by a quarter: the upright picture's sides are the stored ones swapped.
    bool isTurned = false;
};
UprightPixels decodePixbuf(const std::string& path, Size pixels) {
    GError* rawError = nullptr;
    // The loader asks for the size before decoding, so JPEG and WebP shrink while decoding.
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file_at_scale(
        path.c_str(), int(pixels.width), int(pixels.height), FALSE, &rawError));
    GErrorPtr error(rawError);
    if (!pixbuf)
        return {};
    GObjectPtr<GdkPixbuf> upright(gdk_pixbuf_apply_embedded_orientation(pixbuf.get()));
    const char* orientation = gdk_pixbuf_get_option(pixbuf.get(), "orientation");
    const bool isTurned = upright && orientation && orientation[0] >= '5' &&
                          orientation[0] <= '8' && orientation[1] == '\0';
    return {surfaceFromPixbuf(upright ? upright.get() : pixbuf.get()), isTurned};
}

std::shared_ptr<Image::Impl> loadBitmap(const std::string& path, std::string_view format, int width,
                                        int height, const Image::DecodeLimit& limit) {
    if (width <= 0 || height <= 0)
        return nullptr;
    const Size stored{double(width), double(height)};
    const bool shrinksWhileDecoding = format == "png" || format == "jpeg" || format == "webp";
    if (stored.width * stored.height >
        (shrinksWhileDecoding ? maxShrinkingSourcePixels : maxWholeSourcePixels))
        return nullptr;
    Size pixels = pixelsAt(stored, decodeFactor(stored, limit, Resolution::bitmap));
    if (!fitsLimit(pixels, limit))
        return nullptr;
    auto impl = std::make_shared<Image::Impl>();
    impl->size = stored;
    if (format == "png") {
        impl->surface = decodeScaledPNG(path, int(pixels.width), int(pixels.height));
    } else {
        UprightPixels decoded = decodePixbuf(path, pixels);
        if (decoded.isTurned) {
            // The orientation is only known once decoded; the limit's width applies to the
            // upright picture, so a turned one may need more pixels than first asked for.
            impl->size = {stored.height, stored.width};
            const Size needed =
                pixelsAt(stored, decodeFactor(impl->size, limit, Resolution::bitmap));
            if (!fitsLimit(needed, limit))
                return nullptr;
            if (needed.width > pixels.width)
                decoded = decodePixbuf(path, needed);
        }
        impl->surface = std::move(decoded.surface);
    }
    if (!impl->surface)
        return nullptr;
    impl->surfaceSize = {double(cairo_image_surface_get_width(impl->surface.get())),
                         double(cairo_image_surface_get_height(impl->surface.get()))};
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

// An SVG is rasterised once, at the size it will be shown: its filters and patterns work on
// pixels of that size, whatever size the document declares. librsvg gets the bytes with no base
// file, so, as a web browser shows a picture, it loads nothing the SVG names outside itself (no
// picture, style sheet or other SVG file, however named): only what the SVG embeds as data URLs.
std::shared_ptr<Image::Impl> loadVector(std::string_view bytes, const Image::DecodeLimit& limit) {
    // librsvg decodes the pictures an SVG embeds whole, however small it draws them.
    const auto referencedPixels = svgReferencedPixels(bytes);
    if (!referencedPixels || *referencedPixels > maxWholeSourcePixels)
        return nullptr;
    GError* rawError = nullptr;
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(
        bytes.data(), gssize(bytes.size()), nullptr)); // borrows the bytes for the call
    // Compressed SVG (svgz) is recognised from its bytes.
    GObjectPtr<RsvgHandle> handle(rsvg_handle_new_from_stream_sync(
        stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &rawError));
    GErrorPtr error(rawError);
    if (!handle)
        return nullptr;
    rsvg_handle_set_dpi(handle.get(), 72);
    const Size size = svgSize(handle.get());
    if (!(size.width >= 0 && size.height >= 0) || !std::isfinite(size.width) ||
        !std::isfinite(size.height))
        return nullptr;
    auto impl = std::make_shared<Image::Impl>();
    impl->size = size;
    if (size.width == 0 || size.height == 0)
        return impl; // an empty picture: nothing to draw
    const Size pixels = pixelsAt(size, decodeFactor(size, limit, Resolution::vector));
    if (!fitsLimit(pixels, limit))
        return nullptr;
    impl->surface.reset(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pixels.width), int(pixels.height)));
    if (cairo_surface_status(impl->surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    impl->surfaceSize = pixels;
    CairoPtr cr(cairo_create(impl->surface.get()));
    const RsvgRectangle viewport{0, 0, pixels.width, pixels.height};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &rawError)) {
        GErrorPtr renderError(rawError);
        return nullptr;
    }
    return impl;
}

// Whether a file begins as an SVG document does: markup with an svg element within its first
// kilobytes (what gdk-pixbuf's SVG loader looks for too). Compressed SVG is left to gdk-pixbuf.
bool startsLikeSVG(const OpenedFile& file) {
    char start[4096];
    const ssize_t length = ::pread(file.fd(), start, sizeof start, 0);
    if (length <= 0)
        return false;
    const std::string_view text(start, std::size_t(length));
    const std::size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return first != std::string_view::npos && text[first] == '<' &&
           text.find("<svg") != std::string_view::npos;
}

// The picture of an SVG file, read whole from the file opened and checked before.
std::shared_ptr<Image::Impl> loadVectorFile(OpenedFile& file, const Image::DecodeLimit& limit) {
    if (::lseek(file.fd(), 0, SEEK_SET) != 0)
        return nullptr;
    const FileContents contents = readOpenedFile(file);
    return contents.error ? nullptr : loadVector(contents.bytes, limit);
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
    // Pad so that the edges do not fade into transparency when the pixels are scaled.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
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

std::optional<Image> Image::fromFile(const std::string& path, const DecodeLimit& limit) {
    // Only regular files, and none beyond the size any file is read at: opening a FIFO or a
    // device named by a document would block or never end. The check opens without blocking.
    if (path.empty())
        return std::nullopt;
    OpenedFile file = OpenedFile::open(path);
    if (file.error())
        return std::nullopt;
    // An SVG goes straight to librsvg, after what it embeds is measured: gdk-pixbuf would have
    // librsvg parse it first just to tell its format.
    if (startsLikeSVG(file)) {
        auto impl = loadVectorFile(file, limit);
        return impl ? std::optional(Image(std::move(impl))) : std::nullopt;
    }
    int width = 0, height = 0;
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
    if (!format)
        return std::nullopt;
    gchar* rawName = gdk_pixbuf_format_get_name(format);
    const std::string name = rawName ? rawName : "";
    g_free(rawName);
    auto impl =
        name == "svg" ? loadVectorFile(file, limit) : loadBitmap(path, name, width, height, limit);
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
Size Image::pixelSize() const { return impl_->surface ? impl_->surfaceSize : Size{}; }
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
