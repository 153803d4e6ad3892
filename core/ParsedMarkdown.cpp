/*
 * Splits a Markdown source into front matter and body, parses the body and keeps the result in one
 * shared const state. The outline walks the tree for headings, with titles from the plain text and
 * places from the source ranges. Parsing works on the body's UTF-8, while ranges come back in
 * UTF-16 units that count the front matter too.
 */
#include "core/ParsedMarkdown.hpp"

#include "platform/foundation/Unicode.hpp"

#include <unicode/uchar.h>

#include <algorithm>

namespace quillmere {
namespace {

// White space and line breaks at both ends go.
std::u16string trimmed(const std::u16string& text) {
    const auto isSpace = [](char16_t unit) { return u_isUWhiteSpace(unit) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    // In text that is all white space, first is the end and last the beginning, so the comparison
    // below must catch the reversed pair before a string is built from it.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return first < last ? std::u16string(first, last) : std::u16string();
}

// Nodes whose inside never holds a heading.
bool isOutlineLeaf(const SyntaxNode& node) {
    return node.isInline() || node.kind() == SyntaxNode::Kind::paragraph ||
           node.kind() == SyntaxNode::Kind::table;
}

} // namespace

ParsedMarkdown::ParsedMarkdown(std::u16string source) {
    auto detection = FrontMatter::detect(source);
    // With the lines "---", "a: 1" and "---", each ended by LF, the body starts at unit 4 + 5 + 4
    // = 13.
    const std::size_t bodyStart = detection ? detection->bodyStart : 0;
    // Read before the front matter is moved out of the detection below.
    const std::int64_t baseOffset = detection ? detection->frontMatter.utf16Length() : 0;
    SourceMap map(platform::utf8FromUTF16(std::u16string_view(source).substr(bodyStart)),
                  baseOffset);
    auto tree = SyntaxTree::parse(map);
    std::optional<FrontMatter> frontMatter;
    if (detection)
        frontMatter = std::move(detection->frontMatter);
    state_ = std::make_shared<const State>(
        State{std::move(source), std::move(frontMatter), std::move(map), std::move(tree)});
}

std::vector<OutlineItem> ParsedMarkdown::outline() const {
    std::vector<OutlineItem> items;
    collectOutline(document(), items);
    return items;
}

void ParsedMarkdown::collectOutline(const SyntaxNode& node, std::vector<OutlineItem>& into) const {
    // Pre-order with an explicit stack: block quotes may nest thousands deep.
    std::vector<const SyntaxNode*> pending{&node};
    while (!pending.empty()) {
        const SyntaxNode* current = pending.back();
        pending.pop_back();
        if (current->kind() == SyntaxNode::Kind::heading) {
            std::u16string title = trimmed(plainText(*current));
            const auto range = sourceRange(*current);
            // A heading without a position or with a blank title gets no outline entry.
            if (range && !title.empty())
                into.push_back({current->headingLevel(), std::move(title), *range});
            continue;
        }
        if (isOutlineLeaf(*current))
            continue;
        const auto children = current->children();
        // Pushed in reverse so that the first child is popped first, which keeps headings in
        // document order.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(*child);
    }
}

std::optional<platform::Range> ParsedMarkdown::sourceRange(const SyntaxNode& node) const {
    const auto range = node.sourceRange();
    if (!range)
        return std::nullopt;
    const SourceMap& map = this->map();
    const std::int64_t start = map.utf16Offset(range->lower.line, range->lower.column);
    const std::int64_t end = map.utf16Offset(range->upper.line, range->upper.column);
    const std::int64_t total = map.baseOffset() + map.utf16Count();
    if (start > total)
        return std::nullopt;
    // The length stays between zero and the rest of the text: with total 20 and start 15, an end
    // of 30 gives 5 and an end of 12 gives 0.
    return platform::Range(start, std::min(total - start, std::max<std::int64_t>(end - start, 0)));
}

std::u16string ParsedMarkdown::plainText(const SyntaxNode& node) {
    std::string utf8;
    std::vector<const SyntaxNode*> pending{&node};
    while (!pending.empty()) {
        const SyntaxNode* current = pending.back();
        pending.pop_back();
        switch (current->kind()) {
        case SyntaxNode::Kind::text:
        case SyntaxNode::Kind::inlineCode:
            utf8 += current->literal();
            continue;
        case SyntaxNode::Kind::softBreak:
        case SyntaxNode::Kind::lineBreak:
            // Keeps the last word of one line apart from the first word of the next.
            utf8 += ' ';
            continue;
        default:
            // Leaves only the switch: other kinds add just what their children hold, so "a *b*"
            // gives "a b".
            break;
        }
        const auto children = current->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(*child);
    }
    return platform::utf16FromUTF8(utf8);
}

} // namespace quillmere
