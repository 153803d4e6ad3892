/*
 * Lays out bulleted, numbered and task lists. renderList works out the spacing, tab positions and
 * shared attributes once, then passes them to renderListItem for every item. An item's first line
 * is a tab, the marker, another tab and the text of its leading paragraph; its remaining blocks go
 * through renderBlocks, one level deeper and indented to where the text begins.
 */
#include "core/render/Attachments.hpp"
#include "core/render/RenderPass.hpp"

#include "platform/foundation/MainThread.hpp"
#include "platform/text/TextAttachment.hpp"

#include <cmath>

namespace quillmere {

using platform::AttributeDictionary;
using platform::AttributedString;
using platform::MutableAttributedString;
using Kind = SyntaxNode::Kind;

// Values fixed for a whole list before its first item (points).
struct ListMetrics {
    // Made with its font: a default font would be looked up in the font registry first.
    explicit ListMetrics(platform::Font font) : bodyFont(std::move(font)) {}

    platform::Font bodyFont;
    double indent = 0;        // head indent of the list's first lines
    double itemSpacing = 0;   // between items: blockSpacing when loose, else 5
    double markerEnd = 0;     // right-aligned tab where markers end
    double contentIndent = 0; // left-aligned tab where the item's text begins
    double checkboxSide = 0;
    std::u16string bullet;
    // Shared by every item, so that the items' lines share their dictionaries.
    AttributeDictionary bodyAttributes;   // the tabs around the marker
    AttributeDictionary markerAttributes; // the bullet or number
};

namespace {

std::u16string bulletForDepth(int depth) {
    // Depth 0 gives a filled round bullet, depth 1 a hollow one, and every deeper level a small
    // square.
    if (depth <= 0) {
        return u"\u2022";
    }
    return depth == 1 ? u"\u25E6" : u"\u25AA";
}

std::u16string numberLabel(std::uint64_t number) {
    std::string digits = std::to_string(number) + ".";
    // Copying char by char into UTF-16 is correct because decimal digits and the full stop are
    // ASCII.
    return std::u16string(digits.begin(), digits.end());
}

bool isParagraph(const SyntaxNode* node) { return node->kind() == Kind::paragraph; }

} // namespace

// A list is loose if an item has two paragraphs of its own, or if a blank line follows an item
// that has a single child. One such item decides the spacing for the whole list.
bool RenderPass::isLoose(SyntaxNodes items) {
    platform::checkMainThread();
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto children = items[i]->children();
        std::size_t paragraphs = 0;
        for (const SyntaxNode* child : children) {
            paragraphs += child->kind() == Kind::paragraph ? 1 : 0;
        }
        if (paragraphs >= 2) {
            return true;
        }
        // The last item has no successor to measure a gap to, and items with no child or several
        // are judged by their paragraphs alone.
        if (i + 1 == items.size() || children.size() != 1) {
            continue;
        }
        auto last = children.front()->sourceRange();
        auto next = items[i + 1]->sourceRange();
        if (last && next && last->upper.line + 1 < next->lower.line) {
            return true;
        }
    }
    return false;
}

void RenderPass::renderList(SyntaxNodes items, bool ordered, std::uint64_t start,
                            const TextBlocks& blocks, const platform::Color& color, int depth,
                            double indent, double spacingAfter) {
    if (items.empty()) {
        return;
    }
    ListMetrics metrics(bodyFont());
    double markerWidth = 14;
    if (ordered) {
        // The last number has the most digits, so its label sets the column for all: five items
        // from 8 end at "12.", and a measured width of 18.3 gives 19 + 4 = 23 points. The empty
        // check above keeps size() - 1 from wrapping round.
        markerWidth = std::ceil(numberLabelWidth(numberLabel(start + (items.size() - 1)))) + 4;
    }
    metrics.indent = indent;
    metrics.itemSpacing = isLoose(items) ? theme.blockSpacing : 5;
    metrics.markerEnd = indent + markerWidth;
    // A bulleted list at indent 0 ends its markers at 14 and starts its text at 22.
    metrics.contentIndent = metrics.markerEnd + 8;
    metrics.checkboxSide = roundedPoints(theme.bodySize * 0.93);
    metrics.bullet = bulletForDepth(depth);
    metrics.bodyAttributes.set(platform::AttributeName::font, metrics.bodyFont);
    metrics.markerAttributes.set(platform::AttributeName::font,
                                 ordered ? numberFont_ : metrics.bodyFont);
    metrics.markerAttributes.set(platform::AttributeName::foregroundColor, theme.secondaryText);

    for (std::size_t i = 0; i < items.size(); ++i) {
        bool isLast = i + 1 == items.size();
        std::u16string label = ordered ? numberLabel(start + i) : metrics.bullet;
        // The last item takes the spacing of the list as a whole, so the gap below does not depend
        // on whether the list is loose.
        renderListItem(*items[i], label, metrics, blocks, color, depth,
                       isLast ? spacingAfter : metrics.itemSpacing);
    }
}

double RenderPass::numberLabelWidth(const std::u16string& label) {
    // Most ordered lists are short, so the same few labels are measured again and again.
    auto [entry, isNew] = numberLabelWidths_.try_emplace(label, 0.0);
    if (isNew) {
        entry->second = platform::measureText(label, bodyFont()).width;
    }
    return entry->second;
}

void RenderPass::renderListItem(const SyntaxNode& item, const std::u16string& label,
                                const ListMetrics& metrics, const TextBlocks& blocks,
                                const platform::Color& color, int depth, double spacingAfter) {
    auto children = childBlocks(item);
    auto task = item.taskState();
    bool isTicked = task == SyntaxNode::TaskState::ticked;

    // This buffer belongs to the pass, and nested items fetch theirs from the same method. The
    // line must therefore reach appendBlock before renderBlocks runs below.
    MutableAttributedString& line = emptiedBlockText();
    // This tab moves the marker to the right-aligned stop, so numbers line up on their full stops;
    // the tab after the marker moves to the left-aligned stop where the text starts.
    line.append(u"\t", metrics.bodyAttributes);

    // A checkbox takes the place of the label, in numbered lists too; the number is still counted.
    if (task != SyntaxNode::TaskState::none) {
        auto cell = std::make_shared<CheckboxAttachmentCell>(isTicked, metrics.checkboxSide,
                                                             theme.accent, theme.marker);
        auto attachment = std::make_shared<platform::TextAttachment>();
        attachment->setAttachmentCell(cell);
        line.append(platform::attributedStringWithAttachment(attachment));
    } else {
        line.append(label, metrics.markerAttributes);
    }
    line.append(u"\t", metrics.bodyAttributes);

    double leadSpacing = 0;
    if (!children.empty() && isParagraph(children.front())) {
        // Ticking greys this paragraph alone: the blocks below are rendered with the original
        // colour.
        InlineStyle style{metrics.bodyFont, isTicked ? theme.secondaryText : color, false, nullptr};
        renderInlines(*children.front(), style, line);
        children = children.subspan(1);
        leadSpacing = metrics.itemSpacing;
    }

    // With nothing left to render, this line carries the item's closing space. Otherwise a lead
    // paragraph is followed by the item spacing, and a marker without one, as when the item opens
    // with a code block, by none.
    double lineSpacingAfter = children.empty() ? spacingAfter : leadSpacing;
    auto style = makeParagraphStyle(theme.lineSpacing, metrics.indent, lineSpacingAfter, blocks);
    // Wrapped lines start under the text, while the first line starts at the list's own indent to
    // leave room for the marker.
    style.setHeadIndent(metrics.contentIndent);
    style.setTabStops({platform::TextTab{platform::TextTabAlignment::right, metrics.markerEnd},
                       platform::TextTab{platform::TextTabAlignment::left, metrics.contentIndent}});
    appendBlock(line, std::move(style));

    renderBlocks(children, blocks, color, depth + 1, metrics.contentIndent, spacingAfter);
}

} // namespace quillmere
