// Parse, render and lay out any text as the reading view does: nothing crashes, every range the
// parse and the rendering report lies inside its text, and the laid-out lines of a reading column
// cover the rendered text in order with finite geometry.

#include "core/document/ParsedMarkdown.hpp"
#include "core/layout/ColumnTextContainer.hpp"
#include "core/layout/QuillmereLayoutManager.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/text/TextStorage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>

namespace {

using platform::Range;
using platform::Rect;
using quillmere::ParsedMarkdown;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "MarkdownRenderFuzzer: %s\n", what);
        std::abort();
    }
}

bool inside(Range range, std::int64_t length) {
    return range.location >= 0 && range.length >= 0 && range.max() <= length;
}

bool isFinite(Rect rect) {
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) &&
           std::isfinite(rect.size.width) && std::isfinite(rect.size.height) &&
           rect.size.width >= 0 && rect.size.height >= 0;
}

void checkParse(const ParsedMarkdown& parsed) {
    const auto length = static_cast<std::int64_t>(parsed.source().size());
    std::function<void(const quillmere::SyntaxNode&)> walk =
        [&](const quillmere::SyntaxNode& node) {
            if (const auto range = parsed.sourceRange(node))
                require(inside(*range, length), "a node's source range leaves the text");
            for (const auto& child : node.children())
                walk(*child);
        };
    walk(parsed.document());
    for (const auto& item : parsed.outline()) {
        require(inside(item.range, length), "an outline item leaves the text");
        require(item.level >= 1 && item.level <= 6, "an outline level outside 1 to 6");
    }
}

void checkRendering(const quillmere::RenderedMarkdown& rendered) {
    require(rendered.attributedString != nullptr, "no rendered string");
    const auto length = rendered.attributedString->length();
    for (const auto& heading : rendered.headings)
        require(inside(heading.range, length), "a heading range leaves the rendered text");
    for (const auto& table : rendered.tables) {
        require(inside(table.range, length), "a table range leaves the rendered text");
        require(table.table != nullptr, "a recorded table without its table");
    }
}

// Lays the rendering out in a reading column `width` points wide, as the reading view does.
void checkLayout(const quillmere::RenderedMarkdown& rendered, double width) {
    auto storage = std::make_shared<platform::TextStorage>(*rendered.attributedString);
    auto layoutManager = std::make_shared<quillmere::QuillmereLayoutManager>();
    auto container = std::make_shared<quillmere::ColumnTextContainer>(platform::Size{width, 1e7});
    container->visibleWidth = width;
    container->columnInset = std::max(28.0, std::floor((width - 720) / 2));
    container->edgeInset = 28;
    layoutManager->addTextContainer(container);
    storage->addLayoutManager(layoutManager);

    layoutManager->ensureLayout();
    require(isFinite(layoutManager->usedRect()), "a used rectangle is not finite");
    const std::int64_t glyphs = layoutManager->numberOfGlyphs();
    require(glyphs == storage->length(), "glyph count differs from the character count");
    std::int64_t next = 0;
    layoutManager->enumerateLineFragments(
        Range(0, glyphs), [&](Rect rect, Rect used, platform::TextContainer*, Range range, bool&) {
            require(isFinite(rect) && isFinite(used), "a line fragment is not finite");
            require(range.location == next && range.length > 0,
                    "line fragments do not follow one another");
            next = range.max();
        });
    require(next == glyphs, "line fragments do not cover the text");
    // Hit testing at a few points of the laid-out area lands on a glyph of the text.
    const Rect used = layoutManager->usedRect();
    for (const double fraction : {0.0, 0.37, 1.0}) {
        const platform::Point point{used.origin.x + used.size.width * fraction,
                                    used.origin.y + used.size.height * fraction};
        const std::int64_t glyph = layoutManager->glyphIndex(point);
        require(glyph >= 0 && glyph <= glyphs, "hit testing answers a glyph outside the text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the column width (100 to 1120 points); the rest is the Markdown.
    const double width = 100 + 4.0 * data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const ParsedMarkdown parsed(platform::utf16FromUTF8(bytes));
    checkParse(parsed);

    quillmere::MarkdownRenderer renderer(quillmere::Theme::standard(),
                                         platform::URL::fileURL("/docs/doc.md"));
    // Pictures never come from the machine's files: every one is missing.
    renderer.imageLoader = [](const platform::URL&, const platform::Image::DecodeLimit&) {
        return std::optional<platform::Image>();
    };
    const quillmere::RenderedMarkdown rendered = renderer.render(parsed);
    checkRendering(rendered);
    checkLayout(rendered, width);
    return 0;
}
