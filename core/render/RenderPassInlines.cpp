/*
 * Turns inline syntax nodes into attributed text. renderInline picks the output by node kind;
 * nested constructs copy the style, change one part and go back through renderChildren, which
 * counts depth and hands over to an iterative, single-style walk at the limit. Text that reaches
 * the output gets its dictionary from runAttributes, which reuses recent results. Plain text also
 * passes through skipCharacters and trimLeadingWhitespace, state that the block quote code sets to
 * hide a callout's marker and that is used up here run by run.
 */
#include "core/layout/QuillmereLayoutManager.hpp"
#include "core/render/RenderPass.hpp"
#include "core/render/RenderText.hpp"
#include "platform/foundation/Unicode.hpp"

#include <unicode/uchar.h>

namespace quillmere {

using platform::AttributeDictionary;
using platform::AttributedString;
using platform::MutableAttributedString;
using Kind = SyntaxNode::Kind;

namespace {

// U+2028 breaks the line without ending the paragraph, so the text after a hard break keeps the
// same paragraph style.
constexpr char16_t lineSeparator = u'\u2028';

bool hasPrefix(std::u16string_view text, std::u16string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // instead of reading past its end.
    return text.substr(0, prefix.size()) == prefix;
}

void appendText(MutableAttributedString& into, std::u16string_view text,
                const AttributeDictionary& attributes) {
    if (!text.empty()) {
        into.append(text, attributes);
    }
}

// Whether two styles look alike, their links aside.
bool hasSameLook(const RenderPass::InlineStyle& a, const RenderPass::InlineStyle& b) {
    return a.strikethrough == b.strikethrough && a.font.isIdenticalTo(b.font) && a.color == b.color;
}

// Whether two styles link to equal URLs (or both to none).
bool hasSameLink(const RenderPass::InlineStyle& a, const RenderPass::InlineStyle& b) {
    // The pointer test covers two null links and a shared URL; the URLs themselves are compared
    // only when both pointers are set.
    return a.link == b.link || (a.link && b.link && *a.link == *b.link);
}

} // namespace

// The reference returned points into one of two caches and may dangle after the next call with
// another style or kind, so use it at once or copy it.
const AttributeDictionary& RenderPass::runAttributes(const InlineStyle& style, RunKind kind) {
    if (!style.link) {
        return unlinkedRunAttributes(style, kind);
    }
    // Link targets are mostly distinct: kept with the other styles they would push those out
    // and never be found again. Only the latest is kept, for the further runs of its link.
    const auto& last = lastLinkRunAttributes_;
    if (last && last->kind == kind && hasSameLook(last->style, style) &&
        hasSameLink(last->style, style)) {
        return last->attributes;
    }
    // The link is removed before the general cache is asked, so linked and plain runs of the same
    // look share one entry there. The link is then added to a dictionary of its own.
    const InlineStyle unlinked{style.font, style.color, style.strikethrough, nullptr};
    AttributeDictionary attributes =
        unlinkedRunAttributes(unlinked, kind).with(platform::AttributeName::link, *style.link);
    // The cached style keeps the raw link pointer, and hasSameLink reads through it later, so the
    // URL must live at least as long as this entry.
    lastLinkRunAttributes_ = CachedRunAttributes{style, kind, std::move(attributes)};
    return lastLinkRunAttributes_->attributes;
}

const AttributeDictionary& RenderPass::unlinkedRunAttributes(const InlineStyle& style,
                                                             RunKind kind) {
    // Few distinct styles occur in a document; a short list searched from its newest entry
    // finds nearly every one at once.
    constexpr std::size_t capacity = 32;
    for (auto entry = runAttributesCache_.rbegin(); entry != runAttributesCache_.rend(); ++entry) {
        // Links are not compared here, because runAttributes passes only styles whose link is
        // null; a linked style would leave its URL in a shared entry.
        if (entry->kind == kind && hasSameLook(entry->style, style)) {
            return entry->attributes;
        }
    }
    AttributeDictionary attributes = style.attributes();
    // Code and HTML are set at nine tenths of the surrounding size: 20 points give 18 before
    // rounding.
    double derivedSize = roundedPoints(style.font.pointSize() * 0.9);
    if (kind == RunKind::code) {
        // The monospaced font is built from size and weight alone, so bold survives as semibold
        // while italic is not carried over.
        bool isBold = (style.font.symbolicTraits() & platform::FontTrait::bold) != 0;
        attributes.set(platform::AttributeName::font,
                       monospacedFont(derivedSize, isBold ? platform::FontWeight::semibold
                                                          : platform::FontWeight::regular));
        attributes.set(quillmereInlineBackground, theme.codeBackground);
    } else if (kind == RunKind::html) {
        attributes.set(platform::AttributeName::font,
                       monospacedFont(derivedSize, platform::FontWeight::regular));
        attributes.set(platform::AttributeName::foregroundColor, theme.secondaryText);
    }
    // The entry dropped is the one added first, not the one unused longest, since a hit does not
    // move its entry. Erasing before push_back keeps the list at 32 or fewer.
    if (runAttributesCache_.size() == capacity) {
        runAttributesCache_.erase(runAttributesCache_.begin());
    }
    runAttributesCache_.push_back({style, kind, std::move(attributes)});
    return runAttributesCache_.back().attributes;
}

AttributeDictionary RenderPass::InlineStyle::attributes() const {
    AttributeDictionary result;
    result.set(platform::AttributeName::font, font);
    result.set(platform::AttributeName::foregroundColor, color);
    if (strikethrough) {
        result.set(platform::AttributeName::strikethroughStyle, 1);
    }
    if (link) {
        result.set(platform::AttributeName::link, *link);
    }
    return result;
}

void RenderPass::renderChildren(const SyntaxNode& node, const InlineStyle& style,
                                MutableAttributedString& into) {
    // inlineDepth counts the renderChildren calls now open, so it must be lowered again after the
    // loop. At the limit the recursion stops and the rest of the subtree is walked without it.
    if (inlineDepth >= maxInlineDepth) {
        renderFlattenedInlines(node, style, into);
        return;
    }
    ++inlineDepth;
    for (const SyntaxNode* child : node.children()) {
        renderInline(*child, style, into);
    }
    --inlineDepth;
}

void RenderPass::renderFlattenedInlines(const SyntaxNode& node, const InlineStyle& style,
                                        MutableAttributedString& into) {
    // Past the nesting limit the text still shows, in the style reached so far.
    const AttributeDictionary attributes = runAttributes(style);
    // An explicit stack replaces recursion, so nesting depth no longer uses the call stack.
    // Children are pushed last to first, here and in the default case, so that they pop in
    // document order.
    std::vector<const SyntaxNode*> pending(node.children().rbegin(), node.children().rend());
    while (!pending.empty()) {
        const SyntaxNode* current = pending.back();
        pending.pop_back();
        switch (current->kind()) {
        case Kind::text:
            // The callout state is honoured here too, as the marker's text may itself lie past the
            // nesting limit.
            appendText(into, consumeSkippedPrefix(current->literalText()), attributes);
            break;
        case Kind::inlineCode:
            appendText(into, current->literalText(), attributes);
            break;
        case Kind::softBreak:
            appendText(into, u" ", attributes);
            break;
        case Kind::lineBreak:
            appendText(into, std::u16string(1, lineSeparator), attributes);
            break;
        // Emphasis, links and other containers add only what their children yield; a childless
        // node of another kind adds nothing.
        default: {
            auto children = current->children();
            pending.insert(pending.end(), children.rbegin(), children.rend());
            break;
        }
        }
    }
}

// Entry point for a block's or cell's direct children. Unlike renderChildren it leaves inlineDepth
// alone, so the count starts with the first nested construct.
void RenderPass::renderInlines(const SyntaxNode& node, const InlineStyle& style,
                               MutableAttributedString& into) {
    for (const SyntaxNode* child : node.children()) {
        renderInline(*child, style, into);
    }
}

void RenderPass::renderInline(const SyntaxNode& node, const InlineStyle& style,
                              MutableAttributedString& into) {
    switch (node.kind()) {
    case Kind::text:
        if (skipCharacters == 0 && !trimLeadingWhitespace) {
            // Nothing to skip (every run outside a callout's first line): no second copy.
            appendText(into, literalTextOf(node), runAttributes(style));
        } else {
            appendText(into, consumeSkippedPrefix(literalTextOf(node)), runAttributes(style));
        }
        return;
    case Kind::softBreak:
        // With "[!NOTE]" alone on its line, the text run is used up whole and the trim is still
        // pending. This break then ends the trim without adding a space, so the callout's body
        // does not start with a blank.
        if (trimLeadingWhitespace && skipCharacters == 0) {
            trimLeadingWhitespace = false;
        } else {
            appendText(into, u" ", runAttributes(style));
        }
        return;
    case Kind::lineBreak:
        appendText(into, std::u16string(1, lineSeparator), runAttributes(style));
        return;
    case Kind::emphasis:
    case Kind::strong: {
        InlineStyle inner = style;
        auto trait =
            node.kind() == Kind::emphasis ? platform::FontTrait::italic : platform::FontTrait::bold;
        // The trait is applied to the font reached so far rather than the body font, so emphasis
        // in a heading or table header starts from that font.
        inner.font = fonts.font(style.font, trait);
        renderChildren(node, inner, into);
        return;
    }
    case Kind::strikethrough: {
        InlineStyle inner = style;
        inner.strikethrough = true;
        renderChildren(node, inner, into);
        return;
    }
    case Kind::inlineCode:
        renderInlineCode(node, style, into);
        return;
    case Kind::link:
        renderLink(node, style, into);
        return;
    case Kind::image:
        renderImage(node, style, into);
        return;
    case Kind::inlineHTML:
        renderInlineHTML(node, style, into);
        return;
    default:
        break;
    }
    // Kinds without a case of their own show their children, or failing that their plain text
    // form, so unfamiliar syntax is not dropped while it has either.
    if (node.childCount() > 0) {
        renderChildren(node, style, into);
        return;
    }
    if (auto text = node.plainTextForm()) {
        appendText(into, *text, runAttributes(style));
    }
}

void RenderPass::renderInlineCode(const SyntaxNode& node, const InlineStyle& style,
                                  MutableAttributedString& into) {
    appendText(into, literalTextOf(node), runAttributes(style, RunKind::code));
}

void RenderPass::renderLink(const SyntaxNode& node, const InlineStyle& style,
                            MutableAttributedString& into) {
    InlineStyle inner = style;
    auto destination = destinationText(node);
    const auto& url = resolveLink(destination);
    // The style borrows the URL that resolveLink stores. An unresolved destination sets null, and
    // the link's text then shows as ordinary text.
    inner.link = url ? &*url : nullptr;
    // A link without text shows its destination instead; renderChildren below then has no children
    // to add.
    if (node.childCount() == 0 && destination) {
        appendText(into, *destination, runAttributes(inner));
    }
    renderChildren(node, inner, into);
}

void RenderPass::renderInlineHTML(const SyntaxNode& node, const InlineStyle& style,
                                  MutableAttributedString& into) {
    std::u16string raw = node.literalText();
    // Only the first three characters are lowercased and compared, so "<br>", "<BR/>" and "<br />"
    // all become a line separator.
    if (hasPrefix(renderText::lowercased(raw.substr(0, 3)), u"<br")) {
        appendText(into, std::u16string(1, lineSeparator), runAttributes(style));
        return;
    }
    // HTML comments leave no trace in the output, while other tags appear as their raw source in
    // the html style.
    if (hasPrefix(raw, u"<!--")) {
        return;
    }
    appendText(into, raw, runAttributes(style, RunKind::html));
}

// The view points into literalBuffer_, which the next call overwrites. Append or copy the text
// before asking for another node's.
std::u16string_view RenderPass::literalTextOf(const SyntaxNode& node) {
    platform::utf16FromUTF8(node.literal(), literalBuffer_);
    return literalBuffer_;
}

// Drops what is left of a callout's marker, then the whitespace after it, across as many runs as
// that takes. For "[!NOTE] Hi" split into "[" and "!NOTE] Hi", skipCharacters goes from 7 to 6 and
// the first run yields nothing; the second loses six characters and the space, leaving "Hi". The
// result is a copy, so it does not depend on the buffer behind the argument.
std::u16string RenderPass::consumeSkippedPrefix(std::u16string_view text) {
    if (skipCharacters > 0) {
        std::size_t count = renderText::characterCount(text);
        std::size_t dropped = std::min(skipCharacters, count);
        // The skip is counted in characters but the view is cut in UTF-16 units, so the count has
        // to be converted first.
        text.remove_prefix(renderText::prefixLengthOfCharacters(text, dropped));
        skipCharacters -= dropped;
        if (skipCharacters > 0) {
            return {};
        }
    }
    if (trimLeadingWhitespace && !text.empty()) {
        text.remove_prefix(renderText::leadingWhitespaceLength(text));
        // A run of nothing but whitespace leaves the flag set, so trimming goes on in the next
        // run.
        if (!text.empty()) {
            trimLeadingWhitespace = false;
        }
    }
    return std::u16string(text);
}

} // namespace quillmere
