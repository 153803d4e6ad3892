#include "core/render/RenderPass.hpp"

#include "core/layout/QuillmereLayoutManager.hpp"
#include "platform/foundation/MainThread.hpp"

#include <algorithm>
#include <cmath>

namespace quillmere {

using platform::AttributeDictionary;
using platform::AttributedString;
using platform::MutableAttributedString;
using platform::MutableParagraphStyle;

double roundedPoints(double value) { return std::round(value); }

MutableParagraphStyle makeParagraphStyle(double lineSpacing, double indent, double spacingAfter,
                                         TextBlocks textBlocks) {
    MutableParagraphStyle style;
    style.setLineSpacing(lineSpacing);
    style.setFirstLineHeadIndent(indent);
    style.setHeadIndent(indent);
    style.setParagraphSpacingBefore(0);
    style.setParagraphSpacing(spacingAfter);
    style.setTextBlocks(std::move(textBlocks));
    return style;
}

RenderPass::RenderPass(Theme theme, std::optional<platform::URL> baseURL,
                       MarkdownRenderer::ImageLoader imageLoader)
    : theme(std::move(theme)), baseURL(std::move(baseURL)), imageLoader(std::move(imageLoader)),
      out(std::make_shared<MutableAttributedString>()) {
    bodyFont_ = systemFont(this->theme.bodySize);
    numberFont_ = platform::Font::monospacedDigitSystemFont(this->theme.bodySize,
                                                            platform::FontWeight::regular);
}

platform::Font RenderPass::headingFont(int level) {
    for (const auto& [cachedLevel, font] : headingFonts_) {
        if (cachedLevel == level) {
            return font;
        }
    }
    headingFonts_.emplace_back(level, theme.headingFont(level));
    return headingFonts_.back().second;
}

platform::Font RenderPass::systemFont(double size, platform::FontWeight weight) {
    for (const auto& entry : fontCache_) {
        if (!entry.isMonospaced && entry.size == size && entry.weight == weight) {
            return entry.font;
        }
    }
    fontCache_.push_back({false, size, weight, platform::Font::systemFont(size, weight)});
    return fontCache_.back().font;
}

platform::Font RenderPass::monospacedFont(double size, platform::FontWeight weight) {
    for (const auto& entry : fontCache_) {
        if (entry.isMonospaced && entry.size == size && entry.weight == weight) {
            return entry.font;
        }
    }
    fontCache_.push_back({true, size, weight, platform::Font::monospacedSystemFont(size, weight)});
    return fontCache_.back().font;
}

RenderedMarkdown RenderPass::renderDocument(const ParsedMarkdown& parsed) {
    platform::checkMainThread();
    // The rendered text is rarely longer than its source (markup is dropped, list markers are
    // added), and where markup is dense its attributes change every dozen units or so. Room for
    // that up front spares copying the text and its runs again and again as they grow.
    const auto sourceLength = static_cast<std::int64_t>(parsed.source().size());
    out->reserve(sourceLength, static_cast<std::size_t>(sourceLength / 12));
    if (parsed.frontMatter()) {
        renderCodeBlock(parsed.frontMatter()->yaml(), {}, theme.secondaryText, 0,
                        theme.blockSpacing + 4);
    }
    renderBlocks(childBlocks(parsed.document()), {}, theme.text, 0, 0, 0);

    // The last paragraph keeps its attributes but loses its closing line end.
    auto length = out->length();
    if (length > 0 && out->string()[length - 1] == u'\n') {
        out->deleteCharacters(platform::Range(length - 1, 1));
        // A table that ends the document has just lost its last line end: its range must not
        // reach past the text.
        for (auto& table : tables) {
            table.range.length = std::min(table.range.length, out->length() - table.range.location);
        }
    }
    return RenderedMarkdown{out, std::move(headings), std::move(tables)};
}

void RenderPass::renderBlocks(SyntaxNodes nodes, const TextBlocks& blocks,
                              const platform::Color& color, int depth, double indent,
                              double spacingAfter) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        bool isLast = i + 1 == nodes.size();
        renderBlock(*nodes[i], blocks, color, depth, indent,
                    isLast ? spacingAfter : theme.blockSpacing);
    }
}

void RenderPass::appendBlock(const AttributedString& content, MutableParagraphStyle&& style) {
    style.setParagraphSpacingBefore(std::max(style.paragraphSpacingBefore(), pendingSpaceBefore));
    pendingSpaceBefore = 0;
    useParagraphStyle(std::move(style));

    // Each run goes in with the paragraph style already added: adding it afterwards over the
    // block would split, copy and merge the runs a second time.
    const std::u16string_view text = content.string();
    const platform::AttributeRuns& runs = content.runs();
    for (std::size_t i = 0; i < runs.count(); ++i) {
        const platform::Range range = runs.rangeOf(i);
        out->append(text.substr(static_cast<std::size_t>(range.location),
                                static_cast<std::size_t>(range.length)),
                    styledRunAttributes(runs.attributesOf(i)));
    }

    AttributeDictionary lineEnd;
    if (content.length() == 0) {
        lineEnd.set(platform::AttributeName::font, bodyFont_);
    } else {
        lineEnd = content.attributes(content.length() - 1);
        lineEnd.remove(platform::AttributeName::link);
        lineEnd.remove(platform::AttributeName::attachment);
        lineEnd.remove(quillmereInlineBackground);
    }
    out->append(u"\n", styledRunAttributes(lineEnd));
}

MutableAttributedString& RenderPass::emptiedBlockText() {
    // Emptying keeps the string's and the runs' storage for the next block.
    blockText_.deleteCharacters(platform::Range(0, blockText_.length()));
    return blockText_;
}

void RenderPass::useParagraphStyle(MutableParagraphStyle&& style) {
    // Documents go back and forth between a few styles (paragraphs, headings, list items):
    // taking an equal style used lately again keeps the text's runs sharing its dictionaries,
    // where a new style would need new ones for every run. Searched from the most recent.
    const bool hasBlocks = !style.textBlocks().empty();
    std::vector<StyledRuns>& recent = hasBlocks ? blockParagraphStyles_ : paragraphStyles_;
    const std::size_t capacity = hasBlocks ? 4 : 32;
    for (std::size_t i = 0; i < recent.size(); ++i) {
        if (*recent[i].style == style) {
            std::rotate(recent.begin(), recent.begin() + std::ptrdiff_t(i),
                        recent.begin() + std::ptrdiff_t(i) + 1);
            currentStyle_ = &recent.front();
            return;
        }
    }
    if (recent.size() == capacity) {
        recent.pop_back();
    }
    // Moved into an immutable style, which the text keeps as it is, where a mutable one would
    // be copied into a snapshot.
    auto immutable = std::make_shared<const platform::ParagraphStyle>(std::move(style));
    // Most blocks have a few runs: room for them at once spares growing the list run by run.
    std::vector<std::pair<AttributeDictionary, AttributeDictionary>> runs;
    runs.reserve(4);
    const platform::ParagraphStyle* stored = immutable.get();
    recent.insert(
        recent.begin(),
        StyledRuns{stored,
                   platform::AttributeValue{
                       std::shared_ptr<const platform::ParagraphStyle>(std::move(immutable))},
                   std::move(runs)});
    currentStyle_ = &recent.front();
}

const AttributeDictionary& RenderPass::styledRunAttributes(const AttributeDictionary& run) {
    // Runs share a few dictionaries (see runAttributes), so a short list searched by identity
    // finds nearly every one; a miss only costs a new dictionary, as it would without the list.
    constexpr std::size_t capacity = 64;
    StyledRuns& current = *currentStyle_;
    for (const auto& [plain, styled] : current.runs) {
        if (plain.isIdenticalTo(run)) {
            return styled;
        }
    }
    if (current.runs.size() == capacity) {
        current.runs.clear();
    }
    // The list keeps the plain dictionary alive, so its identity cannot pass to another one.
    current.runs.emplace_back(
        run, run.with(platform::AttributeName::paragraphStyle, current.paragraphStyle));
    return current.runs.back().second;
}

} // namespace quillmere
