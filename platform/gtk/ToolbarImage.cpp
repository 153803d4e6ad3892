/*
 * Makes toolbar pictures for GTK. toolbarImageWidget() prefers an icon of the desktop's theme when
 * the image is a symbol with an entry in the table; otherwise textureForImage() draws the image
 * with Cairo into a square texture. The caller owns the returned texture.
 */
#include "platform/gtk/ToolbarImage.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace platform {

const char* themeIconNameForSymbol(std::string_view symbol) {
    // std::less<> lets find() compare a string_view without building a std::string.
    static const std::map<std::string, const char*, std::less<>> icons = {
        {"list.bullet.indent", "view-list-symbolic"},
        {"pencil", "document-edit-symbolic"},
        {"eye", "view-reveal-symbolic"},
        {"photo", "image-x-generic-symbolic"},
    };
    auto found = icons.find(symbol);
    return found == icons.end() ? nullptr : found->second;
}

GdkTexture* textureForImage(const Image& image, double side, int scale,
                            const Appearance& appearance) {
    if (!(side > 0) || scale <= 0)
        return nullptr;
    // A side of 16 at scale 2 gives 32 pixels; a tiny side still gives one.
    const int pixels = std::max(1, int(std::lround(side * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    const Size natural = image.size();
    if (natural.width > 0 && natural.height > 0) {
        // The smaller ratio keeps the proportions: 32 by 16 in a side of 16 gives 0.5, so 16 by 8,
        // drawn 4 from the top.
        const double fit = std::min(side / natural.width, side / natural.height);
        const double width = natural.width * fit;
        const double height = natural.height * fit;
        image.draw(cr, Rect((side - width) / 2, (side - height) / 2, width, height), appearance);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Cairo's ARGB32 is premultiplied native-endian 32-bit words: on a little-endian machine
    // the bytes are B, G, R, A, which GDK names B8G8R8A8_PREMULTIPLIED.
    const int stride = cairo_image_surface_get_stride(surface);
    // g_bytes_new copies the pixels, so the surface can be destroyed before the texture is made.
    GBytes* bytes =
        g_bytes_new(cairo_image_surface_get_data(surface), gsize(stride) * gsize(pixels));
    cairo_surface_destroy(surface);
    GdkTexture* texture = gdk_memory_texture_new(pixels, pixels, GDK_MEMORY_DEFAULT, bytes, stride);
    g_bytes_unref(bytes);
    return texture;
}

GtkWidget* toolbarImageWidget(const Image& image, double side, const Appearance& appearance) {
    if (image.isSymbol())
        if (const char* icon = themeIconNameForSymbol(image.symbolName())) {
            GtkWidget* widget = gtk_image_new_from_icon_name(icon);
            gtk_image_set_pixel_size(GTK_IMAGE(widget), int(std::lround(side)));
            return widget;
        }
    // Drawn at twice the size in points, to stay sharp on dense screens. The texture is null when
    // side is not positive, and the image widget is then empty.
    GdkTexture* texture = textureForImage(image, side, 2, appearance);
    GtkWidget* widget = gtk_image_new_from_paintable(GDK_PAINTABLE(texture));
    if (texture)
        g_object_unref(texture);
    gtk_image_set_pixel_size(GTK_IMAGE(widget), int(std::lround(side)));
    return widget;
}

} // namespace platform
