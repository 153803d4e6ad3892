#include "core/document/SyntaxTreeBuilder.hpp"

#include <cmark-gfm-core-extensions.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace quillmere {

namespace {

bool isLeaf(cmark_node_type type) {
    switch (type) {
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_THEMATIC_BREAK:
    case CMARK_NODE_CODE_BLOCK:
    case CMARK_NODE_TEXT:
    case CMARK_NODE_SOFTBREAK:
    case CMARK_NODE_LINEBREAK:
    case CMARK_NODE_CODE:
    case CMARK_NODE_HTML_INLINE:
        return true;
    default:
        return false;
    }
}

SyntaxNode::TableAlignment alignmentOf(std::uint8_t code) {
    switch (code) {
    case 'l':
        return SyntaxNode::TableAlignment::left;
    case 'c':
        return SyntaxNode::TableAlignment::center;
    case 'r':
        return SyntaxNode::TableAlignment::right;
    default:
        return SyntaxNode::TableAlignment::none;
    }
}

} // namespace

// One walk in document order over the node links, entering every node and leaving every
// container (the order cmark_iter gives, without its per-event call).
std::shared_ptr<const SyntaxTree> SyntaxTreeBuilder::build(cmark_node* root) {
    cmark_node* node = root;
    enter(node);
    while (true) {
        // The nodes lie scattered over the heap and the walk is bound by fetching them: ask for
        // the ones visited next while this one is converted.
        __builtin_prefetch(node->first_child);
        __builtin_prefetch(node->next);
        const bool isContainer = !isLeaf(static_cast<cmark_node_type>(node->type));
        if (isContainer && node->first_child != nullptr) {
            node = node->first_child;
            enter(node);
            continue;
        }
        if (isContainer)
            leave();
        while (node != root && node->next == nullptr) {
            node = node->parent;
            leave();
        }
        if (node == root)
            break;
        node = node->next;
        enter(node);
    }
    return tree_;
}

void SyntaxTreeBuilder::enter(cmark_node* source) {
    const SyntaxNode::Kind kind = kindOf(source);
    if (kind == SyntaxNode::Kind::tableRow && !frames_.empty() &&
        frames_.back().node->kind() == SyntaxNode::Kind::table)
        openTableBody();

    if (kind == SyntaxNode::Kind::paragraph || kind == SyntaxNode::Kind::heading) {
        paragraphLines_.start(source);
        inParagraph_ = true;
    }
    const Position position = positionOf(source, kind);
    const int backticks =
        kind == SyntaxNode::Kind::inlineCode ? backticksLeftOutOfCodeSpanPosition(position) : 0;
    SyntaxNode* node = makeNode(kind, rangeOf(position, backticks));
    repairBlockFinalisedPastItsParent(*node);
    fill(*node, source);
    if (kind == SyntaxNode::Kind::text && node->hasRange_ &&
        (node->literal().starts_with('`') || node->literal().ends_with('`')))
        repairTextPlacedAfterUnmatchedBackticks(*node);
    if (frames_.empty()) {
        tree_->document_ = node;
    } else {
        node->parent_ = frames_.back().node;
        children_.push_back(node);
    }
    if (!isLeaf(static_cast<cmark_node_type>(source->type))) {
        Frame frame{node, children_.size()};
        frame.isSetext = kind == SyntaxNode::Kind::heading && source->as.heading.setext;
        frame.bounds = node->sourceRange();
        if (!frame.bounds && !frames_.empty())
            frame.bounds = frames_.back().bounds;
        frames_.push_back(frame);
    }
}

// The parser finalises some blocks on the line after their end, where the block that follows
// already starts: a fenced code block left open in a list item or quote that ends, a setext
// heading. A node never reaches outside its parent, so that whatever is drawn for it stays inside
// the top-level block that holds it.
void SyntaxTreeBuilder::repairBlockFinalisedPastItsParent(SyntaxNode& node) const {
    if (!node.hasRange_ || frames_.empty() || !frames_.back().bounds)
        return;
    const SourceRange& bounds = *frames_.back().bounds;
    if (bounds.upper < bounds.lower)
        return;
    SourceRange& range = node.range_;
    range.lower = std::clamp(range.lower, bounds.lower, bounds.upper);
    range.upper = std::clamp(range.upper, range.lower, bounds.upper);
}

void SyntaxTreeBuilder::leave() {
    Frame& frame = frames_.back();
    switch (frame.node->kind()) {
    case SyntaxNode::Kind::paragraph:
        inParagraph_ = false;
        break;
    case SyntaxNode::Kind::tableBody:
        // The body is not a cmark node: leaving the table leaves it too.
        closeTableBody();
        return leave();
    case SyntaxNode::Kind::table:
        if (!frame.hasBody) {
            openTableBody();
            closeTableBody();
        }
        break;
    case SyntaxNode::Kind::tableCell:
        emptyCaretCell(frame);
        break;
    case SyntaxNode::Kind::heading:
        inParagraph_ = false;
        if (frame.isSetext)
            repairSetextHeadingEndedAfterUnderline(frame);
        break;
    default:
        break;
    }
    finishChildren(frames_.back());
    frames_.pop_back();
}

// The rows after the header row go into a body node of our own.
void SyntaxTreeBuilder::openTableBody() {
    Frame& table = frames_.back();
    table.hasBody = true;
    SyntaxNode* body = makeNode(SyntaxNode::Kind::tableBody, std::nullopt);
    body->parent_ = table.node;
    children_.push_back(body);
    Frame frame{body, children_.size()};
    frame.bounds = table.bounds;
    frames_.push_back(frame);
}

void SyntaxTreeBuilder::closeTableBody() {
    Frame& frame = frames_.back();
    const std::size_t count = children_.size() - frame.firstChild;
    if (count > 0) {
        const auto first = children_[frame.firstChild]->sourceRange();
        const auto last = children_.back()->sourceRange();
        if (first && last) {
            frame.node->range_ = {first->lower, last->upper};
            frame.node->hasRange_ = true;
        }
    }
    finishChildren(frame);
    frames_.pop_back();
}

// A body cell that holds only "^" marks a cell spanned from the row above: it shows nothing.
void SyntaxTreeBuilder::emptyCaretCell(const Frame& cell) {
    const SyntaxNode* row = cell.node->parent();
    if (row == nullptr || row->kind() != SyntaxNode::Kind::tableRow ||
        children_.size() - cell.firstChild != 1)
        return;
    const SyntaxNode* only = children_.back();
    const auto range = only->sourceRange();
    if (only->kind() == SyntaxNode::Kind::text && only->literal() == "^" && range &&
        range->lower.line == range->upper.line && range->upper.column - range->lower.column == 1)
        children_.pop_back();
}

// A backtick run without a closing run stays text, but this release of the parser places that
// text just after the run: it starts and ends on the character that follows the run. A text that
// begins (or ends) with such a run, where the source has the run just before the claimed position
// and not at it, is moved back onto the run.
void SyntaxTreeBuilder::repairTextPlacedAfterUnmatchedBackticks(SyntaxNode& text) {
    const std::string_view literal = text.literal();
    SourceRange& range = text.range_;
    const std::int32_t line = range.lower.line;
    if (literal.starts_with('`')) {
        const auto run =
            static_cast<std::int32_t>(std::min(literal.find_first_not_of('`'), literal.size()));
        if (runOfBackticks(line, range.lower.column, +1) == 0 &&
            runOfBackticks(line, range.lower.column - 1, -1) == run)
            range.lower.column -= run;
    }
    // upper lies after the claimed last byte.
    if (literal.ends_with('`') && range.upper.line == line &&
        runOfBackticks(line, range.upper.column - 1, +1) == 0 &&
        runOfBackticks(line, range.upper.column - 2, -1) > 0)
        range.upper.column -= 1;
}

// The parser ends a setext heading where it finalises it: on the line after the underline (or
// further). The heading ends with its underline, the line after its last text.
void SyntaxTreeBuilder::repairSetextHeadingEndedAfterUnderline(const Frame& heading) {
    SyntaxNode& node = *heading.node;
    std::int32_t lastTextLine = 0;
    for (std::size_t i = heading.firstChild; i < children_.size(); ++i) {
        if (const auto range = children_[i]->sourceRange())
            lastTextLine = std::max(lastTextLine, range->upper.line);
    }
    const std::int32_t underline = lastTextLine + 1;
    if (!node.hasRange_ || lastTextLine == 0 || underline > node.range_.upper.line ||
        underline > static_cast<std::int32_t>(body_.lineCount()))
        return;
    const auto index = static_cast<std::size_t>(underline - 1);
    std::int64_t end = index + 1 < body_.lineCount()
                           ? body_.lineStartsUTF8[index + 1]
                           : static_cast<std::int64_t>(body_.utf8().size());
    const std::string& bytes = body_.utf8();
    while (end > body_.lineStartsUTF8[index] && (bytes[static_cast<std::size_t>(end - 1)] == '\n' ||
                                                 bytes[static_cast<std::size_t>(end - 1)] == '\r'))
        --end;
    node.range_.upper = {underline, static_cast<std::int32_t>(body_.column(underline, end))};
}

void SyntaxTreeBuilder::finishChildren(Frame& frame) {
    const std::size_t count = children_.size() - frame.firstChild;
    if (count > 0) {
        auto** list = allocateArray<const SyntaxNode*>(count);
        std::copy(children_.begin() + static_cast<std::ptrdiff_t>(frame.firstChild),
                  children_.end(), list);
        frame.node->children_ = list;
        frame.node->childCount_ = static_cast<std::uint32_t>(count);
    }
    children_.resize(frame.firstChild);
}

SyntaxNode* SyntaxTreeBuilder::makeNode(SyntaxNode::Kind kind, std::optional<SourceRange> range) {
    auto* node = new (tree_->arena_.allocate(sizeof(SyntaxNode), alignof(SyntaxNode))) SyntaxNode();
    node->kind_ = kind;
    if (range) {
        node->range_ = *range;
        node->hasRange_ = true;
    }
    ++tree_->nodeCount_;
    return node;
}

SyntaxNode::Kind SyntaxTreeBuilder::kindOf(cmark_node* source) const {
    using Kind = SyntaxNode::Kind;
    const auto type = static_cast<cmark_node_type>(source->type);
    switch (type) {
    case CMARK_NODE_DOCUMENT:
        return Kind::document;
    case CMARK_NODE_BLOCK_QUOTE:
        return Kind::blockQuote;
    case CMARK_NODE_LIST:
        return source->as.list.list_type == CMARK_ORDERED_LIST ? Kind::orderedList
                                                               : Kind::unorderedList;
    case CMARK_NODE_ITEM:
        return Kind::listItem;
    case CMARK_NODE_CODE_BLOCK:
        return Kind::codeBlock;
    case CMARK_NODE_HTML_BLOCK:
        return Kind::htmlBlock;
    case CMARK_NODE_PARAGRAPH:
        return Kind::paragraph;
    case CMARK_NODE_HEADING:
        return Kind::heading;
    case CMARK_NODE_THEMATIC_BREAK:
        return Kind::thematicBreak;
    case CMARK_NODE_TEXT:
        return Kind::text;
    case CMARK_NODE_SOFTBREAK:
        return Kind::softBreak;
    case CMARK_NODE_LINEBREAK:
        return Kind::lineBreak;
    case CMARK_NODE_CODE:
        return Kind::inlineCode;
    case CMARK_NODE_HTML_INLINE:
        return Kind::inlineHTML;
    case CMARK_NODE_EMPH:
        return Kind::emphasis;
    case CMARK_NODE_STRONG:
        return Kind::strong;
    case CMARK_NODE_LINK:
        return Kind::link;
    case CMARK_NODE_IMAGE:
        return Kind::image;
    default:
        break;
    }
    if (type == types_.table)
        return Kind::table;
    if (type == types_.tableRow)
        return cmark_gfm_extensions_get_table_row_is_header(source) ? Kind::tableHead
                                                                    : Kind::tableRow;
    if (type == types_.tableCell)
        return Kind::tableCell;
    if (type == types_.strikethrough)
        return Kind::strikethrough;
    if (type == types_.attribute)
        return Kind::attribute;
    return CMARK_NODE_TYPE_INLINE_P(type) ? Kind::otherInline : Kind::otherBlock;
}

void SyntaxTreeBuilder::fill(SyntaxNode& node, cmark_node* source) {
    using Kind = SyntaxNode::Kind;
    switch (node.kind()) {
    case Kind::text:
    case Kind::inlineCode:
    case Kind::inlineHTML:
    case Kind::htmlBlock:
        storeStrings(node, source->as.literal, {}, {});
        break;
    case Kind::codeBlock:
        storeStrings(node, source->as.code.literal, source->as.code.info, {});
        node.isFenced_ = source->as.code.fenced != 0;
        break;
    case Kind::heading:
        node.number_ = source->as.heading.level;
        break;
    case Kind::orderedList:
    case Kind::unorderedList:
        fillList(node, source->as.list);
        break;
    case Kind::listItem:
        if (source->extension == types_.tasklist)
            node.taskState_ = cmark_gfm_extensions_get_tasklist_item_checked(source)
                                  ? SyntaxNode::TaskState::ticked
                                  : SyntaxNode::TaskState::open;
        break;
    case Kind::link:
    case Kind::image:
        storeStrings(node, {}, source->as.link.url, source->as.link.title);
        break;
    case Kind::table:
        fillAlignments(node, source);
        break;
    default:
        break;
    }
}

void SyntaxTreeBuilder::fillList(SyntaxNode& node, const cmark_list& list) {
    const bool ordered = node.kind() == SyntaxNode::Kind::orderedList;
    node.number_ = ordered ? list.start : 0;
    node.isTight_ = list.tight;
    switch (list.delimiter) {
    case CMARK_PERIOD_DELIM:
        node.listDelimiter_ = SyntaxNode::ListDelimiter::period;
        break;
    case CMARK_PAREN_DELIM:
        node.listDelimiter_ = SyntaxNode::ListDelimiter::parenthesis;
        break;
    default:
        break;
    }
    node.bulletMarker_ = ordered ? 0 : static_cast<char>(list.bullet_char);
}

void SyntaxTreeBuilder::fillAlignments(SyntaxNode& node, cmark_node* source) {
    const std::uint16_t columns = cmark_gfm_extensions_get_table_columns(source);
    const std::uint8_t* codes = cmark_gfm_extensions_get_table_alignments(source);
    if (columns == 0 || codes == nullptr)
        return;
    auto* alignments = allocateArray<SyntaxNode::TableAlignment>(columns);
    for (std::uint16_t i = 0; i < columns; ++i)
        alignments[i] = alignmentOf(codes[i]);
    node.data_ = alignments;
    node.extraLength_ = columns;
}

namespace {

std::uint32_t lengthOf(const cmark_chunk& chunk) {
    return chunk.data != nullptr && chunk.len > 0 ? static_cast<std::uint32_t>(chunk.len) : 0;
}

} // namespace

// The node's strings go into the arena back to back: literal, extra, title.
void SyntaxTreeBuilder::storeStrings(SyntaxNode& node, const cmark_chunk& literal,
                                     const cmark_chunk& extra, const cmark_chunk& title) {
    node.literalLength_ = lengthOf(literal);
    node.extraLength_ = lengthOf(extra);
    node.titleLength_ = lengthOf(title);
    const std::size_t total =
        std::size_t{node.literalLength_} + node.extraLength_ + node.titleLength_;
    if (total == 0)
        return;
    char* bytes = allocateArray<char>(total);
    node.data_ = bytes;
    for (const auto& [chunk, length] :
         {std::pair{&literal, node.literalLength_}, std::pair{&extra, node.extraLength_},
          std::pair{&title, node.titleLength_}}) {
        if (length > 0)
            std::memcpy(bytes, chunk->data, length);
        bytes += length;
    }
}

// The parser's position of a node, with the columns of inlines on a paragraph's later lines
// corrected to count from the start of the source line (see ParagraphLines). A code span or raw
// HTML that ends on a later line has its end column counted from the start of that line's
// content; raw HTML's leaves out the closing ">".
SyntaxTreeBuilder::Position SyntaxTreeBuilder::positionOf(cmark_node* source,
                                                          SyntaxNode::Kind kind) {
    Position position{source->start_line, source->start_column, source->end_line,
                      source->end_column};
    if (!inParagraph_ || kind < SyntaxNode::Kind::text)
        return position;
    position.startColumn += paragraphLines_.shift(position.startLine);
    const bool endsOwnColumn =
        (kind == SyntaxNode::Kind::inlineCode || kind == SyntaxNode::Kind::inlineHTML) &&
        position.endLine > position.startLine;
    if (!endsOwnColumn)
        position.endColumn += paragraphLines_.shift(position.endLine);
    else
        position.endColumn += paragraphLines_.contentStart(position.endLine) +
                              (kind == SyntaxNode::Kind::inlineHTML ? 1 : 0);
    return position;
}

// lower = (start line, start column - backticks); upper = (end line, end column + backticks + 1);
// no range for positions the parser left unset or reversed.
std::optional<SourceRange> SyntaxTreeBuilder::rangeOf(const Position& position, int backticks) {
    if (position.startLine <= 0 || position.startColumn <= 0 || position.endLine <= 0 ||
        position.endColumn < 0)
        return std::nullopt;
    const SourceRange range{{position.startLine, position.startColumn - backticks},
                            {position.endLine, position.endColumn + backticks + 1}};
    if (range.upper < range.lower)
        return std::nullopt;
    return range;
}

// Stock cmark-gfm does not record how many backticks opened a code span, and its positions cover
// only the code. The closing run follows the code directly and has exactly the opening run's
// length (the parser matched them so), so it is counted from the source; where the end position
// is still off, the opening run before the start is used.
int SyntaxTreeBuilder::backticksLeftOutOfCodeSpanPosition(const Position& code) const {
    const int closing = runOfBackticks(code.endLine, code.endColumn + 1, +1);
    if (closing > 0)
        return closing;
    return runOfBackticks(code.startLine, code.startColumn - 1, -1);
}

// Backticks in a row starting at (line, column) and going forwards or backwards on that line.
int SyntaxTreeBuilder::runOfBackticks(std::int64_t line, std::int64_t column, int direction) const {
    if (line < 1 || line > static_cast<std::int64_t>(body_.lineCount()) || column < 1)
        return 0;
    const std::string& bytes = body_.utf8();
    const auto index = static_cast<std::size_t>(line - 1);
    const std::int64_t lineStart = body_.lineStartsUTF8[index];
    const std::int64_t lineEnd = index + 1 < body_.lineCount()
                                     ? body_.lineStartsUTF8[index + 1]
                                     : static_cast<std::int64_t>(bytes.size());
    // Columns count a NUL as the three bytes of the U+FFFD the parser reads in its place.
    const std::int64_t first = body_.byteOffset(line, column);
    if (first >= lineEnd || body_.column(line, first) != column)
        return 0;
    int count = 0;
    for (std::int64_t at = first;
         at >= lineStart && at < lineEnd && bytes[static_cast<std::size_t>(at)] == '`';
         at += direction)
        ++count;
    return count;
}

} // namespace quillmere
