/*
 * Builds one parse of a Markdown text and answers queries on it. The constructor cuts off the
 * front matter, encodes the rest as UTF-8, wraps that in a SourceMap and parses the tree from the
 * map; all four results then go into one const state that copies share. Queries only read that
 * state: the outline walk finds heading nodes, takes their titles from plainText() and their
 * places from sourceRange(), which has the map turn line and column into offsets of the whole
 * source.
 */
#include "core/document/ParsedMarkdown.hpp"

#include "core/document/SyntaxTreeArena.hpp"
#include "platform/foundation/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>

namespace quillmere {
namespace {

// White space and line breaks at both ends go.
std::u16string trimmed(const std::u16string& text) {
    const auto isSpace = [](char16_t unit) { return u_isUWhiteSpace(unit) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    // For text that is all white space, first is end() and last is begin(); the test keeps that
    // reversed pair from reaching the string constructor.
    return first < last ? std::u16string(first, last) : std::u16string();
}

// Whether the eight units from `at` are all ASCII (the bulk of Markdown goes through here).
bool isASCIIOctet(const char16_t* at) {
    // Copied with memcpy because the units need not be aligned for a 64-bit read. The mask covers
    // bits 7 to 15 of each unit, so one unit of 0x80 or more anywhere in the eight fails the test.
    std::uint64_t first = 0, second = 0;
    std::memcpy(&first, at, sizeof first);
    std::memcpy(&second, at + 4, sizeof second);
    return ((first | second) & 0xFF80FF80FF80FF80u) == 0;
}

// UTF-8 of the body, sized exactly (the parse keeps it for the whole life of the document); an
// unpaired surrogate becomes U+FFFD, as everywhere in the system.
std::string utf8Of(std::u16string_view text) {
    const std::size_t length = text.size();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (i + 8 <= length && isASCIIOctet(text.data() + i)) {
            bytes += 8;
            // The loop's own ++i adds the eighth unit.
            i += 7;
            continue;
        }
        // These branches must choose the same widths as the writing loop below: the string is
        // sized from this count and the writes through `at` are not bounds-checked. A surrogate
        // pair is two units and four bytes; a lone surrogate counts three, the size of U+FFFD.
        const char16_t unit = text[i];
        if (unit < 0x80)
            bytes += 1;
        else if (unit < 0x800)
            bytes += 2;
        else if (U16_IS_LEAD(unit) && i + 1 < length && U16_IS_TRAIL(text[i + 1]))
            bytes += 4, ++i;
        else
            bytes += 3;
    }
    std::string out(bytes, '\0');
    char* at = out.data();
    const auto put = [&at](std::uint32_t byte) { *at++ = static_cast<char>(byte); };
    for (std::size_t i = 0; i < length; ++i) {
        if (i + 8 <= length && isASCIIOctet(text.data() + i)) {
            for (int k = 0; k < 8; ++k)
                at[k] = static_cast<char>(text[i + k]);
            at += 8;
            i += 7;
            continue;
        }
        std::uint32_t c = text[i];
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6)), put(0x80 | (c & 0x3F));
        } else if (U16_IS_LEAD(c) && i + 1 < length && U16_IS_TRAIL(text[i + 1])) {
            // For example D83D DE00 combines to U+1F600 and is written as F0 9F 98 80. The ++i
            // consumes the trail unit, which would otherwise be read again as a lone surrogate.
            c = U16_GET_SUPPLEMENTARY(c, text[++i]);
            put(0xF0 | (c >> 18)), put(0x80 | ((c >> 12) & 0x3F)), put(0x80 | ((c >> 6) & 0x3F)),
                put(0x80 | (c & 0x3F));
        } else {
            if (U16_IS_SURROGATE(c))
                c = 0xFFFD;
            put(0xE0 | (c >> 12)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Nodes whose inside never holds a heading.
bool isOutlineLeaf(const SyntaxNode& node) {
    return node.isInline() || node.kind() == SyntaxNode::Kind::paragraph ||
           node.kind() == SyntaxNode::Kind::table;
}

} // namespace

std::size_t ParsedMarkdown::releasePooledMemory() {
    return SyntaxTreeBlockPool::shared().releaseFree() + SourceMap::releasePooledTables();
}

ParsedMarkdown::ParsedMarkdown(std::u16string source) {
    auto detection = FrontMatter::detect(source);
    const std::size_t bodyStart = detection ? detection->bodyStart : 0;
    const std::int64_t baseOffset = detection ? detection->frontMatter.utf16Length() : 0;
    SourceMap map(utf8Of(std::u16string_view(source).substr(bodyStart)), baseOffset);
    auto tree = SyntaxTree::parse(map);
    std::optional<FrontMatter> frontMatter;
    if (detection)
        frontMatter = std::move(detection->frontMatter);
    // The source is moved only now, because detection and the UTF-8 conversion above read it in
    // place.
    state_ = std::make_shared<const State>(
        State{std::move(source), std::move(frontMatter), std::move(map), std::move(tree)});
}

std::vector<Heading> ParsedMarkdown::outline() const {
    std::vector<Heading> items;
    collectOutline(document(), items);
    return items;
}

void ParsedMarkdown::collectOutline(const SyntaxNode& node, std::vector<Heading>& into) const {
    // Pre-order with an explicit stack: block quotes may nest thousands deep.
    std::vector<const SyntaxNode*> pending{&node};
    while (!pending.empty()) {
        const SyntaxNode* current = pending.back();
        pending.pop_back();
        if (current->kind() == SyntaxNode::Kind::heading) {
            std::u16string title = trimmed(plainText(*current));
            const auto range = sourceRange(*current);
            // A heading without visible text, such as a lone "#", is left out, as is one without a
            // position.
            if (range && !title.empty())
                into.push_back({current->headingLevel(), std::move(title), *range, {}});
            continue;
        }
        if (isOutlineLeaf(*current))
            continue;
        // Pushed last to first, so that the first child is popped next and headings come out in
        // document order.
        const auto children = current->children();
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
    // The map's offsets already include its base, so the limit must include it too.
    const std::int64_t total = map.baseOffset() + map.utf16Count();
    if (start > total)
        return std::nullopt;
    // The second argument is a length: 0 if the end lies before the start, and at most what is
    // left of the text. A start equal to the total passes the check above and gives an empty
    // range.
    return platform::Range(start, std::min(total - start, std::max<std::int64_t>(end - start, 0)));
}

std::u16string ParsedMarkdown::plainText(const SyntaxNode& node) {
    // Collected as UTF-8, the form literals have in the tree, and converted once at the end. "a
    // *b* `c`" gives "a b c": the emphasis adds nothing itself, only its child does.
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
            utf8 += ' ';
            continue;
        default:
            // Leaves only the switch, so the children are pushed below; the cases above continue
            // the loop and skip that. A childless node of another kind adds nothing.
            break;
        }
        const auto children = current->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(*child);
    }
    return platform::utf16FromUTF8(utf8);
}

} // namespace quillmere
