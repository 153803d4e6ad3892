#pragma once

#include "core/document/Heading.hpp"
#include "core/document/ParsedMarkdown.hpp"
#include "core/render/Theme.hpp"
#include "platform/foundation/Range.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/text/AttributedString.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

class FlexibleTextTable;

// A table rendered outside any text block, with the range of its cells (line ends included).
struct RenderedTable {
    std::shared_ptr<FlexibleTextTable> table;
    platform::Range range;
};

// The result of one rendering; owned by the caller.
struct RenderedMarkdown {
    std::shared_ptr<const platform::AttributedString> attributedString;
    std::vector<Heading> headings; // ranges in attributedString, each with its slug
    std::vector<RenderedTable> tables;
};

// Turns Markdown into styled text for the text system. A small value holding the look, the
// URL relative links and images resolve against, and the loader pictures come from; every
// render() call uses a fresh pass, so one renderer renders any number of texts.
class MarkdownRenderer {
public:
    // Gives the picture at a URL, decoded within the limit (no wider than the reading column,
    // within the pixels the rendering has left), or nothing. Called once per URL a rendering.
    using ImageLoader = std::function<std::optional<platform::Image>(
        const platform::URL&, const platform::Image::DecodeLimit&)>;

    // The pixels the pictures of one rendering may hold together (4 bytes each: 256 MB), about
    // 200 pictures as wide as the column at one pixel a point. A picture that would go beyond
    // shows as the placeholder of a picture that cannot be shown.
    static constexpr double defaultPictureBudget = 64.0 * 1024 * 1024;

    MarkdownRenderer(Theme theme, std::optional<platform::URL> baseURL);

    // Parses the whole text (front matter split off) and renders it. Main thread.
    RenderedMarkdown render(std::u16string_view text) const;
    RenderedMarkdown render(const ParsedMarkdown& parsed) const;

    // The scheme of internal heading links: x-quillmere-anchor://heading#slug.
    static constexpr std::string_view anchorScheme = "x-quillmere-anchor";
    // The internal link to a heading slug, or nothing when no URL can be formed.
    static std::optional<platform::URL> anchorURL(std::u16string_view slug);
    // The slug an internal heading link carries (percent-decoded), or nothing for every other
    // URL. The host is not examined.
    static std::optional<std::u16string> anchorSlug(const platform::URL& url);
    // The base slug of a heading title: lower-cased letters, numbers, "_" and "-"; each space
    // becomes "-", every other character is dropped. May be empty.
    static std::u16string slug(std::u16string_view title);

    // The default loader: decodes the picture of a file URL; nothing for every other URL, and
    // never any network access.
    static std::optional<platform::Image> loadFileImage(const platform::URL& url,
                                                        const platform::Image::DecodeLimit& limit);
    static std::optional<platform::Image> loadFileImage(const platform::URL& url) {
        return loadFileImage(url, {});
    }

    Theme theme;
    std::optional<platform::URL> baseURL;
    ImageLoader imageLoader;
    // Pixels a point pictures are decoded at: the scale factor of the screen they are shown on.
    double pictureScale = 1;
    double pictureBudget = defaultPictureBudget; // pixels; see defaultPictureBudget
};

} // namespace quillmere
