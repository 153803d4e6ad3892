/*
 * Renders block quotes, and callouts such as "[!NOTE]", as text blocks with a coloured bar on the
 * left. callout looks for a marker at the start of the quote's first paragraph; if it finds one,
 * renderBlockQuote writes a title line and uses the bar colour of that callout. The marker stays
 * in the syntax tree, so skipCharacters and trimLeadingWhitespace are set to make the inline code
 * leave it out while the children render.
 */
#include "core/layout/ColumnTextBlock.hpp"
#include "core/render/RenderPass.hpp"
#include "core/render/RenderText.hpp"

#include "platform/foundation/Unicode.hpp"

namespace quillmere {

using platform::AttributeDictionary;
using platform::AttributedString;
using platform::TextBlock;
using ValueType = platform::TextBlockValueType;
using Layer = platform::TextBlockLayer;
using Edge = platform::TextBlockEdge;
using Kind = SyntaxNode::Kind;

namespace {

// The lead text of a callout is compared after this many characters at most; the longest
// marker, "[!IMPORTANT]", has 12.
constexpr std::size_t calloutLeadLength = 14;

} // namespace

// Markers are written in capitals because callout compares them with uppercased text. Each ends in
// "]", so none is a prefix of another and their order does not matter.
const std::vector<RenderPass::CalloutEntry>& RenderPass::callouts() {
    static const std::vector<CalloutEntry> table{
        {u"[!NOTE]", u"Note", platform::Color::systemBlue()},
        {u"[!TIP]", u"Tip", platform::Color::systemGreen()},
        {u"[!IMPORTANT]", u"Important", platform::Color::systemPurple()},
        {u"[!WARNING]", u"Warning", platform::Color::systemOrange()},
        {u"[!CAUTION]", u"Caution", platform::Color::systemRed()},
    };
    return table;
}

std::optional<RenderPass::Callout> RenderPass::callout(const SyntaxNode* firstChild) {
    if (firstChild == nullptr || firstChild->kind() != Kind::paragraph) {
        return std::nullopt;
    }
    // The marker may be split over several text nodes, so neighbouring ones are joined until the
    // lead is long enough or another kind of node comes.
    std::u16string lead;
    for (const SyntaxNode* child : firstChild->children()) {
        if (renderText::characterCount(lead) >= calloutLeadLength) {
            break;
        }
        if (child->kind() != Kind::text) {
            break;
        }
        // Only the start can match a marker; a long run adds nothing past the lead's length.
        std::u16string text =
            platform::utf16FromUTF8(child->literal().substr(0, 4 * calloutLeadLength));
        lead.append(text);
    }
    std::u16string upper = renderText::uppercased(lead);
    for (const auto& entry : callouts()) {
        if (std::u16string_view(upper).starts_with(entry.marker)) {
            // The length is in characters, the unit skipCharacters counts in: "[!NOTE]" gives 7.
            return Callout{entry.title, entry.color, renderText::characterCount(entry.marker)};
        }
    }
    return std::nullopt;
}

void RenderPass::renderBlockQuote(const SyntaxNode& node, const TextBlocks& blocks,
                                  const platform::Color&, int depth, double indent,
                                  double spacingAfter) {
    auto children = childBlocks(node);
    auto detected = callout(children.empty() ? nullptr : children.front());

    auto block = std::make_shared<ColumnTextBlock>();
    block->setContentWidth(100, ValueType::percentage);
    block->setWidth(3, ValueType::absolute, Layer::border, Edge::minX);
    block->setBorderColor(detected ? detected->color : theme.quoteBar, Edge::minX);
    block->setWidth(13, ValueType::absolute, Layer::padding, Edge::minX);
    // The space owed from the previous block becomes this block's top margin and is then cleared,
    // so that the first paragraph inside does not add it again.
    block->setWidth(pendingSpaceBefore, ValueType::absolute, Layer::margin, Edge::minY);
    pendingSpaceBefore = 0;
    block->setWidth(indent, ValueType::absolute, Layer::margin, Edge::minX);
    block->setWidth(spacingAfter, ValueType::absolute, Layer::margin, Edge::maxY);

    // The copy keeps the new block off the caller's list, so siblings after the quote stay outside
    // it.
    TextBlocks inner = blocks;
    inner.push_back(block);

    platform::Color childColor = theme.secondaryText;
    if (detected) {
        AttributeDictionary attributes;
        attributes.set(platform::AttributeName::font,
                       systemFont(theme.bodySize, platform::FontWeight::semibold));
        attributes.set(platform::AttributeName::foregroundColor, detected->color);
        appendBlock(AttributedString(detected->title, attributes),
                    makeParagraphStyle(theme.lineSpacing, 0, 4, inner));
        // Set after the title and just before the children, so that the first text rendered is the
        // marker's own.
        skipCharacters = detected->markerLength;
        trimLeadingWhitespace = true;
        childColor = theme.text;
    }
    // An empty quote still gets one empty paragraph, since a text block shows only through a
    // paragraph that carries it.
    if (children.empty()) {
        appendBlock(AttributedString(), makeParagraphStyle(theme.lineSpacing, 0, 0, inner));
    }
    // Indent and closing space are 0 because the block's own margins already hold both.
    renderBlocks(children, inner, childColor, depth, 0, 0);
    // A callout holding nothing but its marker ends with the trim still pending; without this
    // reset it would strip the start of the text after the quote.
    skipCharacters = 0;
    trimLeadingWhitespace = false;
}

} // namespace quillmere
