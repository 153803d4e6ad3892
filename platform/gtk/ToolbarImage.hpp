#pragma once

#include "platform/graphics/Appearance.hpp"
#include "platform/graphics/Image.hpp"

#include <gtk/gtk.h>

#include <string_view>

namespace platform {

// Images of the layer in a header bar. A symbol the desktop's icon theme has a symbolic icon
// for is shown as that icon, which takes the theme's colours (light, dark, a pressed button);
// any other image (a bitmap, an SVG, a symbol without an icon) is drawn into a texture.

// The icon theme's name for a symbol of the layer ("pencil" → "document-edit-symbolic"), or
// null when the theme has none for it.
const char* themeIconNameForSymbol(std::string_view symbol);

// The image drawn into a texture of side × side points at `scale` pixels a point, kept in
// proportion and centred; null when the side or the scale is not positive. The caller owns the
// reference.
GdkTexture* textureForImage(const Image& image, double side, int scale,
                            const Appearance& appearance = Appearance::light());

// A GtkImage of the image at `side` points for a header-bar button: the theme's icon when there
// is one, else the drawn texture (at twice the pixels, sharp on a doubled screen too).
GtkWidget* toolbarImageWidget(const Image& image, double side, const Appearance& appearance);

} // namespace platform
