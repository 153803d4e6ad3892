/*
 * Turns one block node of the syntax tree into styled paragraphs at the end of the pass's output.
 * renderBlock chooses the renderer by kind, and a kind without one hands its children back to
 * renderBlocks. Text blocks, colour, indent and spacing travel down as arguments, while the
 * nesting depth, slug counts and recorded headings are state of the pass. Once the nesting reaches
 * its limit, a container is replaced by the leaves below it.
 */
#include "core/render/RenderPass.hpp"
#include "core/render/RenderText.hpp"

#include "platform/foundation/Unicode.hpp"

namespace quillmere {

using platform::AttributeDictionary;
using platform::AttributedString;
using platform::MutableAttributedString;
using Kind = SyntaxNode::Kind;

SyntaxNodes childBlocks(const SyntaxNode& node) { return node.children(); }

std::optional<std::u16string> destinationText(const SyntaxNode& node) {
    auto destination = node.destination();
    if (!destination) {
        return std::nullopt;
    }
    return platform::utf16FromUTF8(*destination);
}

namespace {

// Blocks that hold other blocks; the pass recurses into them.
bool isContainer(const SyntaxNode& node) {
    // The kinds listed may have children too, but those are inlines or table parts that their own
    // renderers read, so the descent through blocks must stop at them.
    switch (node.kind()) {
    case Kind::paragraph:
    case Kind::heading:
    case Kind::codeBlock:
    case Kind::htmlBlock:
    case Kind::thematicBreak:
    case Kind::table:
        return false;
    default:
        // A quote or list without children counts as a leaf, so flattening keeps it and
        // renderBlock still passes it to its own renderer.
        return node.childCount() > 0;
    }
}

// Keeps a depth counter raised for the life of a scope.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    // A copy would lower the counter a second time when destroyed.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

} // namespace

// Ends the recursion for good: isContainer is false for each leaf collected, so renderBlock does
// not flatten it again. The text of nested quotes and lists survives, but their own indents, bars
// and labels do not.
void RenderPass::renderFlattenedBlocks(const SyntaxNode& node, const TextBlocks& blocks,
                                       const platform::Color& color, int depth, double indent,
                                       double spacingAfter) {
    // The leaf blocks below node, in document order, found without recursion.
    std::vector<const SyntaxNode*> leaves;
    std::vector<const SyntaxNode*> pending{&node};
    while (!pending.empty()) {
        const SyntaxNode* current = pending.back();
        pending.pop_back();
        if (!isContainer(*current)) {
            if (current->kind() != Kind::document) {
                leaves.push_back(current);
            }
            continue;
        }
        auto children = current->children();
        // Pushed in reverse because the stack gives back the last one first: children A, B go in
        // as B, A, and A with all below it is handled before B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    renderBlocks(leaves, blocks, color, depth, indent, spacingAfter);
}

void RenderPass::renderBlock(const SyntaxNode& node, const TextBlocks& blocks,
                             const platform::Color& color, int depth, double indent,
                             double spacingAfter) {
    // Tested before the guard raises the counter, so containers are entered at depths 0 to 99 and
    // one met at 100 is flattened. Leaves are rendered as usual at any depth.
    if (isContainer(node) && containerDepth >= maxContainerDepth) {
        renderFlattenedBlocks(node, blocks, color, depth, indent, spacingAfter);
        return;
    }
    DepthGuard guard(containerDepth);
    switch (node.kind()) {
    case Kind::paragraph:
        renderParagraph(node, blocks, color, indent, spacingAfter);
        return;
    case Kind::heading:
        renderHeading(node, blocks, color, indent, spacingAfter);
        return;
    case Kind::blockQuote:
        renderBlockQuote(node, blocks, color, depth, indent, spacingAfter);
        return;
    case Kind::codeBlock: {
        std::u16string code = node.literalText();
        // The line break that ends the last line would give renderCodeBlock an extra empty line.
        // Only one is dropped: "a\n\n" becomes "a\n" and keeps its blank line.
        if (!code.empty() && code.back() == u'\n') {
            code.pop_back();
        }
        renderCodeBlock(code, blocks, theme.text, indent, spacingAfter);
        return;
    }
    case Kind::unorderedList:
        renderList(childBlocks(node), false, 1, blocks, color, depth, indent, spacingAfter);
        return;
    case Kind::orderedList:
        renderList(childBlocks(node), true, node.listStart(), blocks, color, depth, indent,
                   spacingAfter);
        return;
    case Kind::table:
        renderTable(node, blocks, color, indent, spacingAfter);
        return;
    case Kind::thematicBreak:
        renderThematicBreak(blocks, indent, spacingAfter);
        return;
    case Kind::htmlBlock:
        renderHTMLBlock(node, blocks, indent, spacingAfter);
        return;
    default:
        renderBlocks(childBlocks(node), blocks, color, depth, indent, spacingAfter);
        return;
    }
}

void RenderPass::renderParagraph(const SyntaxNode& node, const TextBlocks& blocks,
                                 const platform::Color& color, double indent, double spacingAfter) {
    InlineStyle style{bodyFont(), color, false, nullptr};
    MutableAttributedString& content = emptiedBlockText();
    renderInlines(node, style, content);
    appendBlock(content, makeParagraphStyle(theme.lineSpacing, indent, spacingAfter, blocks));
}

void RenderPass::renderHeading(const SyntaxNode& node, const TextBlocks& blocks,
                               const platform::Color& color, double indent, double spacingAfter) {
    int level = node.headingLevel();
    InlineStyle style{headingFont(level), level == 6 ? theme.secondaryText : color, false, nullptr};
    MutableAttributedString& content = emptiedBlockText();
    renderInlines(node, style, content);

    double spacingBefore = out->length() == 0 && !hasTextBefore ? 0 : (level <= 2 ? 12 : 6);
    // The caller's spacing only decides whether there is any: zero stays zero, and any other value
    // is replaced by one from the theme. A block spacing of 10 gives 7, and one of 2 gives 0.
    double after = spacingAfter == 0 ? 0 : std::max(0.0, theme.blockSpacing - 3);
    auto paragraphStyle = makeParagraphStyle(2, indent, after, blocks);
    paragraphStyle.setParagraphSpacingBefore(spacingBefore);

    // Taken before the append, so that it marks where the heading begins in the output.
    auto start = out->length();
    appendBlock(content, std::move(paragraphStyle));

    std::u16string title = renderText::trimmed(ParsedMarkdown::plainText(node));
    // A heading without plain text is still rendered, but it is not recorded and uses up no slug.
    if (title.empty()) {
        return;
    }
    // Must come before the title is moved into the Heading below.
    std::u16string slug = nextSlug(title);
    // The range leaves out the last character appended: if the output grows from 10 to 16, it
    // starts at 10 with length 5.
    headings.push_back(Heading{level, std::move(title),
                               platform::Range(start, out->length() - start - 1), std::move(slug)});
}

// Numbers repeated slugs by how often the base was used before: three headings with the base
// "setup" get "setup", "setup-1" and "setup-2". A new base starts at zero in the map.
std::u16string RenderPass::nextSlug(const std::u16string& title) {
    std::u16string base = MarkdownRenderer::slug(title);
    int& count = slugCounts[base];
    int used = count++;
    if (used == 0) {
        return base;
    }
    std::string number = std::to_string(used);
    return base + u"-" + std::u16string(number.begin(), number.end());
}

void RenderPass::renderHTMLBlock(const SyntaxNode& node, const TextBlocks& blocks, double indent,
                                 double spacingAfter) {
    std::u16string text = renderText::trimmed(node.literalText());
    std::u16string_view view = text;
    if (view.starts_with(u"<!--") && view.ends_with(u"-->")) {
        return;
    }
    // U+2028 breaks the line without ending the paragraph, so the whole block stays one paragraph
    // and its spacing is applied once, not after every line.
    for (auto& unit : text) {
        if (unit == u'\n') {
            unit = u'\u2028';
        }
    }
    AttributeDictionary attributes;
    attributes.set(platform::AttributeName::font,
                   monospacedFont(theme.codeSize(), platform::FontWeight::regular));
    attributes.set(platform::AttributeName::foregroundColor, theme.secondaryText);
    appendBlock(AttributedString(std::move(text), attributes),
                makeParagraphStyle(2, indent, spacingAfter, blocks));
}

} // namespace quillmere
