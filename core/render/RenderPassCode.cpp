/*
 * Renders code blocks and thematic breaks, each as a new text block nested inside the surrounding
 * ones. That block carries the indent and the outer spacing as margins, so the paragraphs put in
 * it have none of their own. Both renderers also use up the space left pending by an earlier block
 * and set it back to zero.
 */
#include "core/layout/ColumnTextBlock.hpp"
#include "core/render/RenderPass.hpp"

namespace quillmere {

using platform::AttributeDictionary;
using platform::AttributedString;
using platform::TextBlock;
using ValueType = platform::TextBlockValueType;
using Layer = platform::TextBlockLayer;
using Edge = platform::TextBlockEdge;

void RenderPass::renderCodeBlock(std::u16string_view code, const TextBlocks& blocks,
                                 const platform::Color& color, double indent, double spacingAfter) {
    auto panel = std::make_shared<RoundedTextBlock>();
    panel->setContentWidth(100, ValueType::percentage);
    panel->fillColor = theme.codeBackground;
    panel->setWidth(11, ValueType::absolute, Layer::padding);
    // Set after the general padding, which would otherwise overwrite it: the sides end at 14
    // points, top and bottom at 11.
    panel->setWidth(14, ValueType::absolute, Layer::padding, Edge::minX);
    panel->setWidth(14, ValueType::absolute, Layer::padding, Edge::maxX);
    panel->setWidth(pendingSpaceBefore, ValueType::absolute, Layer::margin, Edge::minY);
    pendingSpaceBefore = 0;
    panel->setWidth(indent, ValueType::absolute, Layer::margin, Edge::minX);
    panel->setWidth(spacingAfter, ValueType::absolute, Layer::margin, Edge::maxY);

    TextBlocks inner = blocks;
    // Added to a copy, as the innermost block. Every line below refers to this same panel, which
    // makes them one box.
    inner.push_back(panel);

    AttributeDictionary attributes;
    attributes.set(platform::AttributeName::font,
                   monospacedFont(theme.codeSize(), platform::FontWeight::regular));
    attributes.set(platform::AttributeName::foregroundColor, color);

    // Gives each line its own paragraph, empty ones included: "a\n\nb" makes three, and empty code
    // makes one. After a final line break start equals the size, which substr still accepts.
    std::size_t start = 0;
    while (true) {
        std::size_t end = code.find(u'\n', start);
        std::u16string_view line = code.substr(
            start, end == std::u16string_view::npos ? code.size() - start : end - start);
        platform::MutableAttributedString& text = emptiedBlockText();
        text.append(line, attributes);
        appendBlock(text, makeParagraphStyle(3, 0, 0, inner));
        if (end == std::u16string_view::npos) {
            break;
        }
        start = end + 1;
    }
}

void RenderPass::renderThematicBreak(const TextBlocks& blocks, double indent, double spacingAfter) {
    auto rule = std::make_shared<ColumnTextBlock>();
    rule->setContentWidth(100, ValueType::percentage);
    rule->setWidth(1, ValueType::absolute, Layer::border, Edge::minY);
    rule->setBorderColor(theme.separator, Edge::minY);
    rule->setWidth(indent, ValueType::absolute, Layer::margin, Edge::minX);
    // At least 6 points on either side: a pending space of 10 is kept, while 0 becomes 6.
    rule->setWidth(std::max(6.0, pendingSpaceBefore), ValueType::absolute, Layer::margin,
                   Edge::minY);
    pendingSpaceBefore = 0;
    rule->setWidth(std::max(6.0, spacingAfter), ValueType::absolute, Layer::margin, Edge::maxY);

    TextBlocks inner = blocks;
    inner.push_back(rule);
    AttributeDictionary attributes;
    attributes.set(platform::AttributeName::font, systemFont(1));
    // The rule is only the top border of its block, and the block needs a paragraph to appear. A
    // no-break space in a 1-point font adds next to no height.
    appendBlock(AttributedString(u"\u00A0", attributes), makeParagraphStyle(0, 0, 0, inner));
}

} // namespace quillmere
