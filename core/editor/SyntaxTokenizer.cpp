#include "core/editor/SyntaxTokenizer.hpp"

#include "core/document/ParsedMarkdown.hpp"
#include "core/editor/SyntaxSnapshot.hpp"
#include "platform/foundation/TextLines.hpp"

#include <algorithm>

namespace quillmere {

using platform::Range;
using Kind = SyntaxToken::Kind;
using Walker = SyntaxTokenizer::Walker;

namespace {

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }
bool isLineBreak(char16_t unit) { return unit == u'\r' || unit == u'\n'; }
bool isDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// A heading's '#' run never counts more than the deepest level.
constexpr std::int64_t maxHeadingRun = 6;

bool hasOwnTokens(const SyntaxNode& node) {
    using NodeKind = SyntaxNode::Kind;
    switch (node.kind()) {
    case NodeKind::heading:
    case NodeKind::strong:
    case NodeKind::emphasis:
    case NodeKind::strikethrough:
    case NodeKind::inlineCode:
    case NodeKind::link:
    case NodeKind::image:
    case NodeKind::inlineHTML:
    case NodeKind::htmlBlock:
    case NodeKind::blockQuote:
    case NodeKind::unorderedList:
    case NodeKind::orderedList:
    case NodeKind::listItem:
    case NodeKind::codeBlock:
    case NodeKind::thematicBreak:
    case NodeKind::table:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<SyntaxToken> SyntaxTokenizer::tokens(const ParsedMarkdown& parsed) {
    return SyntaxSnapshot(parsed).tokens();
}

Walker::Walker(const ParsedMarkdown& parsed) : parsed(parsed), text(parsed.source()) {}

void Walker::add(Kind kind, Range range) {
    if (range.length > 0 && range.location >= 0 && range.max() <= length())
        tokens.emplace_back(kind, range);
}

// The walk is pre-order: a node's own tokens, then its children, then the node's changes to the
// depths and bounds are undone. It keeps its own stack instead of recursing, so a tree nested
// as deep as the text is long (thousands of '>' on one line) cannot exhaust the thread's stack.
void Walker::visit(const SyntaxNode& node) {
    std::vector<Visit>& stack = stack_;
    stack.clear();
    stack.push_back(enter(node));
    while (!stack.empty()) {
        Visit& current = stack.back();
        const auto children = current.node->children();
        if (current.descends && current.nextChild < children.size()) {
            const SyntaxNode* child = children[current.nextChild++];
            stack.push_back(enter(*child));
            continue;
        }
        leave(current);
        stack.pop_back();
    }
}

Walker::Visit Walker::enter(const SyntaxNode& node) {
    Visit visit;
    visit.node = &node;
    // Kinds without tokens of their own (paragraphs, text, breaks, table parts ...) are the
    // bulk of a tree; their range would go unused, so it is not converted.
    if (!hasOwnTokens(node))
        return visit;
    const std::optional<Range> found = parsed.sourceRange(node);
    if (!found)
        return visit;
    const Range r = *found;
    using NodeKind = SyntaxNode::Kind;
    switch (node.kind()) {
    case NodeKind::heading:
        markHeading(node, r);
        break;
    case NodeKind::strong:
        visit.undo = Undo::emphasisBounds;
        visit.savedBounds = markDelimited(Kind::strong, r, u"*_", 2, DelimiterLength::fixed);
        break;
    case NodeKind::emphasis:
        visit.undo = Undo::emphasisBounds;
        visit.savedBounds = markDelimited(Kind::emphasis, r, u"*_", 1, DelimiterLength::fixed);
        break;
    case NodeKind::strikethrough:
        visit.undo = Undo::emphasisBounds;
        visit.savedBounds =
            markDelimited(Kind::strikethrough, r, u"~", 0, DelimiterLength::variable);
        break;
    case NodeKind::inlineCode:
        markInlineCode(r);
        visit.descends = false;
        break;
    case NodeKind::link:
    case NodeKind::image:
        markLink(node, r, node.kind() == NodeKind::image ? LinkForm::image : LinkForm::link);
        break;
    case NodeKind::inlineHTML:
    case NodeKind::htmlBlock:
        add(Kind::html, r);
        visit.descends = false;
        break;
    case NodeKind::blockQuote:
        add(Kind::blockquote, lineRange(r));
        if (quoteDepth == 0)
            markQuoteMarkers(r);
        ++quoteDepth;
        visit.undo = Undo::quoteDepth;
        break;
    case NodeKind::unorderedList:
    case NodeKind::orderedList:
        if (listDepth == 0)
            add(Kind::list, lineRange(r));
        ++listDepth;
        visit.undo = Undo::listDepth;
        break;
    case NodeKind::listItem:
        markListItem(node, r);
        break;
    case NodeKind::codeBlock:
        markCodeBlock(r);
        visit.descends = false;
        break;
    case NodeKind::thematicBreak:
        add(Kind::thematicBreak, trimmingLineBreaks(r));
        visit.descends = false;
        break;
    case NodeKind::table:
        add(Kind::table, lineRange(r));
        break;
    default:
        break;
    }
    return visit;
}

void Walker::leave(const Visit& visit) {
    switch (visit.undo) {
    case Undo::nothing:
        break;
    case Undo::quoteDepth:
        --quoteDepth;
        break;
    case Undo::listDepth:
        --listDepth;
        break;
    case Undo::emphasisBounds:
        emphasisBounds = visit.savedBounds;
        break;
    }
}

// ATX headings are told by their first character: the whole line is the heading, the '#' run
// with its blanks and anything after the node's range (a closing '#' run) are markers. Other
// headings (setext) cover their lines, and a multi-line one's last line is the underline.
void Walker::markHeading(const SyntaxNode& node, Range r) {
    const Kind heading = Kind::makeHeading(node.headingLevel());
    if (at(r.location) == u'#') {
        const std::int64_t run = runForwards(r.location, u'#', maxHeadingRun);
        const std::int64_t lineEnd = trimmingLineBreaks(lineRange(Range{r.location, 0})).max();
        add(heading, Range{r.location, lineEnd - r.location});
        std::int64_t i = r.location + run;
        while (i < lineEnd && isBlank(at(i)))
            ++i;
        add(Kind::marker, Range{r.location, i - r.location});
        if (r.max() < lineEnd)
            add(Kind::marker, Range{r.max(), lineEnd - r.max()});
        return;
    }
    const Range content = trimmingLineBreaks(r);
    add(heading, content);
    const std::int64_t last = content.length > 0 ? content.max() - 1 : content.location;
    const Range underline = lineRange(Range{last, 0});
    if (underline.location > content.location)
        add(Kind::marker, platform::intersectionRange(underline, content));
}

// The span's token, and its delimiter runs when both ends hold them; the span's inner range then
// bounds the spans nested in it until the walk leaves this one. Returns the bounds to restore.
std::optional<Range> Walker::markDelimited(Kind kind, Range r, std::u16string_view delimiters,
                                           int fixedLength, DelimiterLength delimiterLength) {
    const std::optional<Range> saved = emphasisBounds;
    if (saved) {
        r = platform::intersectionRange(r, *saved);
        if (r.length == 0)
            r = Range{0, 0};
    }
    add(kind, r);
    const char16_t c = at(r.location);
    if (c != 0 && delimiters.find(c) != std::u16string_view::npos) {
        const std::int64_t a = delimiterLength == DelimiterLength::fixed ? fixedLength
                               : at(r.location + 1) == c                 ? 2
                                                                         : 1;
        if (2 * a < r.length && runForwards(r.location, c, a) == a &&
            runBackwards(r.max() - 1, c, a) == a) {
            add(Kind::marker, Range{r.location, a});
            add(Kind::marker, Range{r.max() - a, a});
            emphasisBounds = Range{r.location + a, r.length - 2 * a};
        }
    }
    return saved;
}

void Walker::markInlineCode(Range r) {
    const std::int64_t ticks = runForwards(r.location, u'`', r.length);
    add(Kind::inlineCode, r);
    if (ticks > 0 && r.length >= 2 * ticks && runBackwards(r.max() - 1, u'`', ticks) == ticks) {
        add(Kind::marker, Range{r.location, ticks});
        add(Kind::marker, Range{r.max() - ticks, ticks});
    }
}

void Walker::markLink(const SyntaxNode& node, Range r, LinkForm form) {
    const std::int64_t b = form == LinkForm::image ? r.location + 1 : r.location;
    const char16_t opening = at(b);
    if (opening == u'<' && form == LinkForm::link && r.length >= 3) {
        add(Kind::marker, Range{r.location, 1});
        add(Kind::linkText, Range{r.location + 1, r.length - 2});
        add(Kind::marker, Range{r.max() - 1, 1});
        return;
    }
    if (opening != u'[') {
        add(Kind::linkText, r);
        return;
    }
    std::optional<Range> first, last;
    for (const SyntaxNode* child : node.children()) {
        if (const std::optional<Range> range = parsed.sourceRange(*child)) {
            if (!first)
                first = range;
            last = range;
        }
    }
    std::int64_t low = b + 1;
    std::int64_t high = b + 1;
    if (first && b < first->location && last->max() <= r.max()) {
        low = first->location;
        high = last->max();
    }
    add(Kind::marker, Range{r.location, low - r.location});
    add(Kind::linkText, Range{low, high - low});
    add(Kind::linkDestination, Range{high, r.max() - high});
}

// Every '>' at the start of each line the quote touches, nested levels included; a lazy
// continuation line has none.
void Walker::markQuoteMarkers(Range r) {
    std::int64_t lineStart = lineRange(Range{r.location, 0}).location;
    std::int64_t i = r.location;
    while (true) {
        i = skipBlanks(i);
        while (at(i) == u'>') {
            add(Kind::marker, Range{i, 1});
            i = skipBlanks(i + 1);
        }
        const std::int64_t next = lineRange(Range{lineStart, 0}).max();
        if (next >= r.max() || next <= lineStart)
            return;
        lineStart = next;
        i = next;
    }
}

void Walker::markListItem(const SyntaxNode& node, Range r) {
    std::int64_t markerEnd = r.location;
    const char16_t first = at(r.location);
    if (first == u'-' || first == u'+' || first == u'*') {
        markerEnd = r.location + 1;
    } else {
        while (isDigit(at(markerEnd)))
            ++markerEnd;
        if (markerEnd == r.location || (at(markerEnd) != u'.' && at(markerEnd) != u')'))
            return;
        ++markerEnd;
    }
    add(Kind::listMarker, Range{r.location, markerEnd - r.location});
    const SyntaxNode::TaskState state = node.taskState();
    if (state == SyntaxNode::TaskState::none)
        return;
    const std::int64_t j = skipBlanks(markerEnd);
    if (at(j) == u'[' && at(j + 2) == u']')
        add(Kind::makeTaskMarker(state == SyntaxNode::TaskState::ticked), Range{j, 3});
}

// The block's whole lines, and fence markers by the characters alone: the opening run of three
// or more backticks or tildes, and a closing run at least as long that ends the block exactly.
void Walker::markCodeBlock(Range r) {
    add(Kind::codeBlock, lineRange(r));
    const char16_t fence = at(r.location);
    if (fence != u'`' && fence != u'~')
        return;
    const std::int64_t opening = runForwards(r.location, fence, length());
    if (opening < 3)
        return;
    add(Kind::marker, Range{r.location, opening});
    const std::int64_t end = trimmingLineBreaks(r).max();
    const std::int64_t lastLine = lineRange(Range{std::max(r.location, end - 1), 0}).location;
    if (lastLine <= r.location)
        return;
    const std::int64_t start = skipBlanks(lastLine);
    const std::int64_t closing = runForwards(start, fence, length());
    if (closing >= opening && start + closing == end)
        add(Kind::marker, Range{start, closing});
}

Range Walker::trimmingLineBreaks(Range range) const {
    while (range.length > 0 && isLineBreak(at(range.max() - 1)))
        --range.length;
    return range;
}

Range Walker::lineRange(Range range) const {
    const std::int64_t first = std::clamp<std::int64_t>(range.location, 0, length());
    const std::int64_t last = range.length > 0 ? std::min(range.max(), length()) - 1 : first;
    const std::int64_t start = lineAt(first).start;
    return Range{start, lineAt(last).end - start};
}

// Nested constructs ask for the same line again and again (every level of a deep quote starts
// on the quote's first line), so the last line found is kept; any position inside it, its
// terminator included, belongs to it.
const platform::LineBounds& Walker::lineAt(std::int64_t position) const {
    if (!(position >= lastLine_.start && position < lastLine_.end))
        lastLine_ = platform::lineBounds(text, Range{position, 0});
    return lastLine_;
}

std::int64_t Walker::runForwards(std::int64_t index, char16_t unit, std::int64_t limit) const {
    std::int64_t count = 0;
    while (count < limit && at(index + count) == unit)
        ++count;
    return count;
}

std::int64_t Walker::runBackwards(std::int64_t index, char16_t unit, std::int64_t limit) const {
    std::int64_t count = 0;
    while (count < limit && at(index - count) == unit)
        ++count;
    return count;
}

std::int64_t Walker::skipBlanks(std::int64_t index) const {
    while (isBlank(at(index)))
        ++index;
    return index;
}

} // namespace quillmere
