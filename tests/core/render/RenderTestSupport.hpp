/*
 * Gives the tests a short path from UTF-8 source to a rendered result and from a position to what
 * is stored there. Positions are UTF-16 offsets, as the rendered text is UTF-16; offsetOf converts
 * its needle first, and its result can be passed straight to the functions that take an index. The
 * functions are inline because several test sources include this header, and ordinary definitions
 * would clash when linked.
 */
#pragma once

// Helpers shared by the renderer's test suites: render Markdown given as UTF-8 and read the
// characters, attributes and paragraph styles of the result.

#include "core/render/MarkdownRenderer.hpp"
#include "core/render/Theme.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/MutableAttributedString.hpp"
#include "platform/text/ParagraphStyle.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace quillmere::testing {

// The bytes of a file, or nothing when it cannot be read.
inline std::string readFile(const std::string& path) {
    // Binary mode keeps CR LF and other bytes as they are on disk. If the file cannot be opened,
    // nothing reaches the buffer, so the result is the same empty string as for an empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline std::u16string u16(std::string_view utf8) { return platform::utf16FromUTF8(utf8); }
inline std::string u8(std::u16string_view text) { return platform::utf8FromUTF16(text); }

inline RenderedMarkdown renderMarkdown(std::string_view markdown,
                                       std::optional<platform::URL> baseURL = std::nullopt) {
    MarkdownRenderer renderer(Theme::standard(), std::move(baseURL));
    return renderer.render(u16(markdown));
}

inline std::string renderedText(std::string_view markdown) {
    return u8(renderMarkdown(markdown).attributedString->string());
}

inline std::shared_ptr<const platform::ParagraphStyle> styleAt(const RenderedMarkdown& rendered,
                                                               std::int64_t index) {
    return rendered.attributedString->attribute(platform::AttributeName::paragraphStyle, index)
        .paragraphStyle();
}

inline std::optional<platform::Font> fontAt(const RenderedMarkdown& rendered, std::int64_t index) {
    auto value = rendered.attributedString->attribute(platform::AttributeName::font, index);
    if (const auto* font = value.get<platform::Font>()) {
        // Returns a copy, because the pointer was obtained from a local value that is gone once
        // the function returns.
        return *font;
    }
    return std::nullopt;
}

inline std::optional<platform::Color> colorAt(const RenderedMarkdown& rendered,
                                              std::int64_t index) {
    auto value =
        rendered.attributedString->attribute(platform::AttributeName::foregroundColor, index);
    if (const auto* color = value.get<platform::Color>()) {
        return *color;
    }
    return std::nullopt;
}

inline std::optional<platform::URL> linkAt(const RenderedMarkdown& rendered, std::int64_t index) {
    auto value = rendered.attributedString->attribute(platform::AttributeName::link, index);
    if (const auto* url = value.get<platform::URL>()) {
        return *url;
    }
    return std::nullopt;
}

// UTF-16 offset of the first occurrence of a UTF-8 needle in the rendered text.
inline std::int64_t offsetOf(const RenderedMarkdown& rendered, std::string_view needle) {
    auto position = rendered.attributedString->string().find(u16(needle));
    // Records a failure but does not stop the test. The function then returns npos converted to a
    // signed number, -1 where size_t has 64 bits, which is no valid index for the lookups above.
    EXPECT_NE(position, std::u16string::npos) << "no " << needle;
    return static_cast<std::int64_t>(position);
}

} // namespace quillmere::testing
