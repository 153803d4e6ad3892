/*
 * Renders a whole document in one go, handing each call to a RenderPass of its own. The pass takes
 * copies of the theme, base URL and loader, so a field changed between calls counts from the next
 * one.
 */
#include "core/render/MarkdownRenderer.hpp"

#include "core/render/RenderPass.hpp"
#include "platform/foundation/MainThread.hpp"

namespace quillmere {

MarkdownRenderer::MarkdownRenderer(Theme theme, std::optional<platform::URL> baseURL)
    : theme(std::move(theme)), baseURL(std::move(baseURL)),
      imageLoader([](const platform::URL& url, const platform::Image::DecodeLimit& limit) {
          // A lambda, because the bare name of an overloaded function cannot initialise a
          // std::function.
          return loadFileImage(url, limit);
      }) {}

RenderedMarkdown MarkdownRenderer::render(std::u16string_view text) const {
    return render(ParsedMarkdown(std::u16string(text)));
}

RenderedMarkdown MarkdownRenderer::render(const ParsedMarkdown& parsed) const {
    platform::checkMainThread();
    RenderPass pass(theme, baseURL, imageLoader);
    pass.pictureScale = pictureScale;
    // The pass spends from its own copy, so each call starts with the full budget.
    pass.remainingPictureBudget = pictureBudget;
    return pass.renderDocument(parsed);
}

std::optional<platform::Image>
MarkdownRenderer::loadFileImage(const platform::URL& url,
                                const platform::Image::DecodeLimit& limit) {
    // Only local files: a web address, a data URL or an internal link never loads anything.
    auto path = url.filePath();
    if (!path) {
        return std::nullopt;
    }
    return platform::Image::fromFile(*path, limit);
}

} // namespace quillmere
