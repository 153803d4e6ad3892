/*
 * Maps headings and link destinations to URLs. A heading's title becomes a slug, and anchorURL
 * wraps a slug in a URL with the renderer's own scheme, from which anchorSlug can read it back.
 * Destinations starting with "#" take the same form, so a link inside the document and the heading
 * it names meet at the same slug. Other destinations become absolute or base-relative URLs, and
 * resolveLink remembers each result by its destination text.
 */
#include "core/render/RenderPass.hpp"
#include "core/render/RenderText.hpp"

#include "platform/foundation/Unicode.hpp"

#include <unicode/uchar.h>

namespace quillmere {

namespace {

constexpr std::string_view anchorHost = "heading";

bool isSlugCharacter(std::u16string_view character) {
    // The first scalar decides for the whole character, so a letter followed by combining marks is
    // kept together with them.
    char32_t scalar = renderText::firstScalar(character);
    if (scalar == U'_' || scalar == U'-') {
        return true;
    }
    switch (u_charType(static_cast<UChar32>(scalar))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

} // namespace

// Spaces become hyphens one for one and other unlisted characters vanish, so "A & B" gives "a--b".
// Equal titles give equal slugs; nothing here tells them apart.
std::u16string MarkdownRenderer::slug(std::u16string_view title) {
    std::u16string lower = renderText::lowercased(title);
    std::u16string result;
    renderText::forEachCharacter(lower, [&](std::size_t start, std::size_t length) {
        std::u16string_view character(lower.data() + start, length);
        if (character == u" ") {
            result.push_back(u'-');
        } else if (isSlugCharacter(character)) {
            result.append(character);
        }
    });
    return result;
}

std::optional<platform::URL> MarkdownRenderer::anchorURL(std::u16string_view slug) {
    platform::URLComponents components;
    components.scheme = std::string(anchorScheme);
    components.host = std::string(anchorHost);
    components.fragment = platform::utf8FromUTF16(slug);
    return components.url();
}

std::optional<std::u16string> MarkdownRenderer::anchorSlug(const platform::URL& url) {
    auto scheme = url.scheme();
    if (!scheme || *scheme != anchorScheme) {
        return std::nullopt;
    }
    auto fragment = url.fragment();
    if (!fragment) {
        return std::nullopt;
    }
    return platform::utf16FromUTF8(*fragment);
}

const std::optional<platform::URL>&
RenderPass::resolveLink(const std::optional<std::u16string>& destination) {
    static const std::optional<platform::URL> none;
    if (!destination || destination->empty()) {
        return none;
    }
    // Documents link to the same places again and again, and resolving parses a URL.
    auto [entry, isNew] = resolvedLinks_.try_emplace(*destination);
    // Failures are stored as well, as an empty optional, so a bad destination is parsed once.
    if (isNew) {
        entry->second = resolvedLink(*destination);
    }
    return entry->second;
}

// The destination must not be empty, since front() is read unchecked; resolveLink filters empty
// ones out.
std::optional<platform::URL> RenderPass::resolvedLink(const std::u16string& destination) const {
    std::string text = platform::utf8FromUTF16(destination);
    if (text.front() == '#') {
        std::string identifier = text.substr(1);
        auto decoded = platform::percentDecoded(identifier);
        std::u16string slug =
            renderText::lowercased(platform::utf16FromUTF8(decoded ? *decoded : identifier));
        return MarkdownRenderer::anchorURL(slug);
    }
    auto parsed = platform::URL::make(text);
    // A scheme marks the destination as complete, so the base is left out of it. Without a scheme,
    // "guide.md" is resolved against the base if there is one.
    if (parsed && parsed->scheme()) {
        return parsed;
    }
    if (!baseURL) {
        return parsed;
    }
    if (auto resolved = platform::URL::make(text, *baseURL)) {
        return resolved;
    }
    return platform::URL::fileURL(text, *baseURL);
}

} // namespace quillmere
