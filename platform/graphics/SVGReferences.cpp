#include "platform/graphics/SVGReferences.hpp"

#include "platform/foundation/GLibHandles.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace platform {

namespace {

// Nested SVG data URLs deeper than this, or more references than this in all, are not measured:
// SVGs embedding SVGs embedding many pictures grow without end.
constexpr int maxNesting = 4;
constexpr int maxReferences = 256;

struct Measuring {
    int references = 0; // visited so far
};

// The size a picture's header declares. Told in its size-prepared signal to decode zero pixels,
// gdk-pixbuf's loader stops there (as gdk_pixbuf_get_file_info does).
struct DeclaredSize {
    int width = 0, height = 0;
    bool isSVG = false;
};
void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* declared = static_cast<DeclaredSize*>(data);
    declared->width = width;
    declared->height = height;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}
DeclaredSize declaredSizeOfData(std::string_view bytes) {
    DeclaredSize declared;
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &declared);
    // The size is declared in a picture's first bytes: a page at a time stops soon after it.
    constexpr std::size_t chunk = 4096;
    for (std::size_t at = 0; at < bytes.size() && declared.width == 0; at += chunk) {
        const auto* data = reinterpret_cast<const guchar*>(bytes.data()) + at;
        if (!gdk_pixbuf_loader_write(loader.get(), data, std::min(chunk, bytes.size() - at),
                                     nullptr))
            break;
    }
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    if (GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader.get())) {
        GCharPtr name(gdk_pixbuf_format_get_name(format));
        declared.isSVG = name && std::string_view(name.get()) == "svg";
    }
    return declared;
}

std::optional<double> pixelsReferencedBy(std::string_view text, int depth, Measuring& measuring);

// The five entities of XML replaced; nothing when any other one (defined by the document)
// appears, since what it stands for is unknown here.
std::optional<std::string> withoutEntities(std::string_view value) {
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string result;
    for (std::size_t at = 0; at < value.size();) {
        if (value[at] != '&') {
            result += value[at++];
            continue;
        }
        const auto* known = std::find_if(std::begin(entities), std::end(entities), [&](auto& e) {
            return value.substr(at).starts_with(e.first);
        });
        if (known == std::end(entities))
            return std::nullopt;
        result += known->second;
        at += known->first.size();
    }
    return result;
}

std::optional<double> pixelsOfData(std::string_view url, int depth, Measuring& measuring) {
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos)
        return 0.0;
    const std::string_view header = url.substr(0, comma);
    const std::string payload(url.substr(comma + 1));
    std::string bytes;
    if (header.ends_with(";base64")) {
        gsize length = 0;
        GCharPtr decoded(reinterpret_cast<gchar*>(g_base64_decode(payload.c_str(), &length)));
        bytes.assign(decoded.get(), length);
    } else {
        GCharPtr decoded(g_uri_unescape_string(payload.c_str(), nullptr));
        bytes = decoded ? decoded.get() : "";
    }
    const DeclaredSize declared = declaredSizeOfData(bytes);
    const double own = double(declared.width) * declared.height;
    if (!declared.isSVG)
        return own;
    auto nested = pixelsReferencedBy(bytes, depth + 1, measuring);
    return nested ? std::optional(own + *nested) : std::nullopt;
}

std::optional<double> pixelsOfReference(std::string_view rawValue, int depth,
                                        Measuring& measuring) {
    auto value = withoutEntities(rawValue);
    if (!value)
        return std::nullopt;
    const std::string_view url = *value;
    if (url.empty() || url.front() == '#')
        return 0.0; // within the document
    if (++measuring.references > maxReferences)
        return std::nullopt;
    GCharPtr scheme(g_uri_parse_scheme(value->c_str()));
    if (scheme && g_ascii_strcasecmp(scheme.get(), "data") == 0)
        return pixelsOfData(url.substr(5), depth, measuring);
    // Loaded without a base file, librsvg loads nothing but data URLs: a file or web address
    // draws nothing and costs nothing.
    return 0.0;
}

// Every href attribute's value (also xlink:href), whatever element it is on.
std::optional<double> pixelsReferencedBy(std::string_view text, int depth, Measuring& measuring) {
    if (depth > maxNesting)
        return std::nullopt;
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    double total = 0;
    for (std::size_t at = text.find("href"); at != std::string_view::npos;
         at = text.find("href", at)) {
        std::size_t i = at + 4;
        at = i;
        while (i < text.size() && isSpace(text[i]))
            ++i;
        if (i >= text.size() || text[i] != '=')
            continue;
        ++i;
        while (i < text.size() && isSpace(text[i]))
            ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            continue;
        const std::size_t end = text.find(text[i], i + 1);
        if (end == std::string_view::npos)
            break;
        auto pixels = pixelsOfReference(text.substr(i + 1, end - i - 1), depth, measuring);
        if (!pixels)
            return std::nullopt;
        total += *pixels;
        at = end + 1;
    }
    return total;
}

} // namespace

std::optional<double> svgReferencedPixels(std::string_view text) {
    Measuring measuring;
    return pixelsReferencedBy(text, 0, measuring);
}

} // namespace platform
