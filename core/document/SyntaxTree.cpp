#include "core/document/SyntaxTree.hpp"

#include "core/document/MarkdownParser.hpp"
#include "core/document/ParagraphLines.hpp"
#include "core/document/SourceMap.hpp"

#include <cmark-gfm-core-extensions.h>
// The conversion reads literals, positions and list details straight from the nodes: the
// public getters copy every literal into a fresh C string first.
#include <cmark-gfm/node.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace quillmere {

// Converts one cmark tree into a SyntaxTree in a single walk. Nodes are made on entry; a
// container's child list is copied into the arena when the walk leaves it.
class SyntaxTreeBuilder {
public:
    explicit SyntaxTreeBuilder(const SourceMap& body)
        : tree_(new SyntaxTree()), body_(body), types_(MarkdownParser::extensionTypes()),
          paragraphLines_(body) {}

    std::shared_ptr<const SyntaxTree> build(cmark_node* root);

private:
    // A container whose children are being collected.
    struct Frame {
        SyntaxNode* node;
        std::size_t firstChild; // index of its first child in children_
        bool hasBody = false;   // tables: whether the body was opened
        bool isSetext = false;  // headings underlined with "=" or "-"
        // The range its descendants must stay inside: its own, or its nearest ancestor's.
        std::optional<SourceRange> bounds = std::nullopt;
    };

    // A node's position as the parser gave it (columns counted as the parser counts them).
    struct Position {
        int startLine, startColumn, endLine, endColumn;
    };

    void enter(cmark_node* source);
    void leave();
    void openTableBody();
    void closeTableBody();

    SyntaxNode* makeNode(SyntaxNode::Kind kind, std::optional<SourceRange> range);
    void fill(SyntaxNode& node, cmark_node* source);
    SyntaxNode::Kind kindOf(cmark_node* source) const;
    Position positionOf(cmark_node* source, SyntaxNode::Kind kind);
    static std::optional<SourceRange> rangeOf(const Position& position, int backticks);
    void clipToBounds(SyntaxNode& node) const;
    int backticksAround(const Position& code) const;
    int runOfBackticks(std::int64_t line, std::int64_t column, int direction) const;
    void storeStrings(SyntaxNode& node, const cmark_chunk& literal, const cmark_chunk& extra,
                      const cmark_chunk& title);
    void fillList(SyntaxNode& node, const cmark_list& list);
    void fillAlignments(SyntaxNode& node, cmark_node* source);
    void finishChildren(Frame& frame);
    void emptyCaretCell(const Frame& cell);
    void endSetextHeadingAtUnderline(const Frame& heading);
    void placeUnmatchedBackticks(SyntaxNode& text);

    template <typename T> T* allocateArray(std::size_t count) {
        return static_cast<T*>(tree_->allocate(sizeof(T) * count, alignof(T)));
    }

    std::shared_ptr<SyntaxTree> tree_;
    const SourceMap& body_;
    const MarkdownParser::ExtensionTypes& types_;
    std::vector<Frame> frames_;
    std::vector<const SyntaxNode*> children_; // children of every open frame, innermost last
    // The lines of the paragraph or heading whose inlines are being converted, while
    // inParagraph_.
    ParagraphLines paragraphLines_;
    bool inParagraph_ = false;
};

namespace {

// Blocks double from the first size to the largest, so that a big document needs few of them.
constexpr std::size_t firstBlockSize = 64 * 1024;
constexpr std::size_t largestBlockSize = 4 * 1024 * 1024;
// Freed blocks are kept for the next parse: a document is typically parsed again on every pause
// in typing, and fresh memory costs a page fault per page. The pool holds up to this many bytes,
// or the arena of the largest tree freed so far when that is more (one more tree of the largest
// document open, never more), up to the ceiling. The ceiling is the floor for now: the tree of
// a 10 MB document takes over 100 MB, which a reading view that never parses again would hold
// for nothing, and against a parse of that size the page faults of fresh memory cost little.
constexpr std::size_t pooledBytesFloor = 32 * 1024 * 1024;
constexpr std::size_t pooledBytesCeiling = pooledBytesFloor;

// Arena blocks of every tree in the process, free for reuse. Trees are built and freed on any
// thread, so the pool is locked.
class BlockPool {
public:
    static BlockPool& shared() {
        static BlockPool* const pool =
            new BlockPool(); // never destroyed: trees may outlive statics
        return *pool;
    }

    // A block of at least `size` bytes (its real size is written back).
    std::byte* take(std::size_t& size) {
        {
            std::lock_guard guard(lock_);
            for (auto block = free_.begin(); block != free_.end(); ++block) {
                if (block->second >= size) {
                    std::byte* data = block->first;
                    size = block->second;
                    pooledBytes_ -= size;
                    free_.erase(block);
                    return data;
                }
            }
        }
        return new std::byte[size];
    }

    void give(std::byte* data, std::size_t size) {
        {
            std::lock_guard guard(lock_);
            if (pooledBytes_ + size <= limit_) {
                free_.emplace_back(data, size);
                pooledBytes_ += size;
                return;
            }
        }
        delete[] data;
    }

    // Lets the pool keep a tree of this many bytes.
    void admitTreeSize(std::size_t bytes) {
        std::lock_guard guard(lock_);
        limit_ = std::max(limit_, std::min(bytes, pooledBytesCeiling));
    }

private:
    std::mutex lock_;
    std::vector<std::pair<std::byte*, std::size_t>> free_;
    std::size_t pooledBytes_ = 0;
    std::size_t limit_ = pooledBytesFloor;
};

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

SyntaxTree::~SyntaxTree() {
    std::size_t total = 0;
    for (const Block& block : blocks_)
        total += block.size;
    BlockPool& pool = BlockPool::shared();
    pool.admitTreeSize(total);
    for (const Block& block : blocks_)
        pool.give(block.data, block.size);
}

void* SyntaxTree::allocateInNewBlock(std::size_t bytes, std::size_t alignment) {
    const std::size_t grown =
        blocks_.empty() ? firstBlockSize : std::min(largestBlockSize, 2 * blocks_.back().size);
    std::size_t size = std::max(grown, bytes + alignment);
    std::byte* data = BlockPool::shared().take(size);
    blocks_.push_back({data, size});
    cursor_ = data;
    remaining_ = size;
    const auto misalignment = reinterpret_cast<std::uintptr_t>(cursor_) % alignment;
    const std::size_t padding = misalignment ? alignment - misalignment : 0;
    std::byte* result = cursor_ + padding;
    cursor_ = result + bytes;
    remaining_ -= padding + bytes;
    return result;
}

std::shared_ptr<const SyntaxTree> SyntaxTree::parse(const SourceMap& body) {
    CmarkDocument document = MarkdownParser::parse(body.utf8());
    return SyntaxTreeBuilder(body).build(document.get());
}

std::shared_ptr<const SyntaxTree> SyntaxTree::parse(std::string_view utf8) {
    return parse(SourceMap(std::string(utf8), 0));
}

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
    const int backticks = kind == SyntaxNode::Kind::inlineCode ? backticksAround(position) : 0;
    SyntaxNode* node = makeNode(kind, rangeOf(position, backticks));
    clipToBounds(*node);
    fill(*node, source);
    if (kind == SyntaxNode::Kind::text && node->hasRange_ &&
        (node->literal().starts_with('`') || node->literal().ends_with('`')))
        placeUnmatchedBackticks(*node);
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
void SyntaxTreeBuilder::clipToBounds(SyntaxNode& node) const {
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
            endSetextHeadingAtUnderline(frame);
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
void SyntaxTreeBuilder::placeUnmatchedBackticks(SyntaxNode& text) {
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
void SyntaxTreeBuilder::endSetextHeadingAtUnderline(const Frame& heading) {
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
    auto* node = new (tree_->allocate(sizeof(SyntaxNode), alignof(SyntaxNode))) SyntaxNode();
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
int SyntaxTreeBuilder::backticksAround(const Position& code) const {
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

namespace {

void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
}

void appendNodeLine(std::string& out, const SyntaxNode& node, std::size_t depth) {
    using Kind = SyntaxNode::Kind;
    out.append(2 * depth, ' ');
    out += node.typeString();
    if (const auto range = node.sourceRange()) {
        out += " [" + std::to_string(range->lower.line) + ":" +
               std::to_string(range->lower.column) + "-" + std::to_string(range->upper.line) + ":" +
               std::to_string(range->upper.column) + "]";
    } else {
        out += " [-]";
    }
    switch (node.kind()) {
    case Kind::heading:
        out += " level=" + std::to_string(node.headingLevel());
        break;
    case Kind::orderedList:
        out += " start=" + std::to_string(node.listStart());
        [[fallthrough]];
    case Kind::unorderedList:
        out += node.isTight() ? " tight" : " loose";
        break;
    case Kind::listItem:
        if (node.taskState() != SyntaxNode::TaskState::none)
            out += node.taskState() == SyntaxNode::TaskState::ticked ? " [x]" : " [ ]";
        break;
    case Kind::table:
        out += " align=";
        for (const auto alignment : node.columnAlignments())
            out += "-lcr"[static_cast<int>(alignment)];
        break;
    case Kind::link:
    case Kind::image:
        out += " dest=\"";
        appendEscaped(out, node.destination().value_or(""));
        out += "\"";
        break;
    case Kind::codeBlock:
        out += " info=\"";
        appendEscaped(out, node.fenceInfo());
        out += "\"";
        break;
    default:
        break;
    }
    if (!node.literal().empty()) {
        out += " \"";
        appendEscaped(out, node.literal());
        out += "\"";
    }
    out += '\n';
}

} // namespace

std::string SyntaxTree::dump(const SyntaxNode& root) {
    std::string out;
    // Depth-first with an explicit stack: trees may be nested thousands of levels deep.
    std::vector<std::pair<const SyntaxNode*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        appendNodeLine(out, *node, depth);
        const auto children = node->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(*child, depth + 1);
    }
    return out;
}

} // namespace quillmere
