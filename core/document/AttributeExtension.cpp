#include "core/document/AttributeExtension.hpp"

#include "platform/foundation/CallbackBoundary.hpp"

// The nested inline parse needs what every cmark-gfm extension of the same release uses: the
// node's content buffer and positions, the parser's reference map and options.
#include <cmark-gfm/inlines.h>
#include <cmark-gfm/node.h>
#include <cmark-gfm/parser.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

// Attributes inside attributes are parsed by a nested inline parse; deeper nesting stays text,
// which bounds the stack whatever the input.
constexpr int maxNestingDepth = 16;
// Parentheses nested inside the attributes, as for link destinations.
constexpr int maxParenthesisDepth = 32;

// Spans over several lines in one paragraph (or attribute) that get position corrections; more
// stay text, which bounds the corrections' cost whatever the input.
constexpr int maxMultiLineSpans = 64;

// An attribute over several lines leaves the inline parser that matched it with stale line and
// column state: the nodes after it in the same container get positions as if the lines inside
// it did not exist. Corrected once the parse is done.
struct Correction {
    cmark_node* attribute;
    cmark_node* container; // whose inlines the parser was reading
    int line;              // the attribute's start line, as the stale positions say it
    int column;            // the attribute's start column
    int lines;             // line ends inside the attribute
    int columnShift;       // for positions on the attribute's last line
};

struct ThreadState {
    long long budget = -1; // bytes the look-ahead may still scan; -1: no parse in progress
    int depth = 0;         // attributes being parsed around the current position
    std::vector<Correction> corrections;
    std::vector<std::pair<cmark_node*, int>> multiLineSpans; // per container
};
thread_local ThreadState threadState;

cmark_node_type attributeType = CMARK_NODE_NONE;

// Where one ^[text](attributes) lies in the inline parser's input (byte offsets).
struct Span {
    bufsize_t textBegin; // just after "^["
    bufsize_t textEnd;   // the closing "]"
    bufsize_t end;       // just after the closing ")"
};

bool isLineEnd(unsigned char c) { return c == '\n' || c == '\r'; }

bool isASCIIPunctuation(unsigned char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

// Reads the input the way the look-ahead needs it, charging each byte to the budget.
class Scanner {
public:
    Scanner(const cmark_chunk& input, bufsize_t position)
        : data_(input.data), length_(input.len), position_(position) {}

    bool atEnd() const { return position_ >= length_; }
    bool exhausted() const { return threadState.budget <= 0; }
    unsigned char peek(bufsize_t ahead = 0) const {
        return position_ + ahead < length_ ? data_[position_ + ahead] : 0;
    }
    bufsize_t position() const { return position_; }

    void advance(bufsize_t count = 1) {
        position_ += count;
        threadState.budget -= count;
    }

    // A backslash before punctuation escapes it.
    bool skipEscape() {
        if (peek() != '\\' || !isASCIIPunctuation(peek(1)))
            return false;
        advance(2);
        return true;
    }

    // A backtick run opens a code span when a run of the same length follows on the line; the
    // brackets inside a code span are not brackets.
    void skipBacktickRun() {
        const bufsize_t length = runLength(position_);
        advance(length);
        bufsize_t at = position_;
        while (at < length_ && at - position_ < threadState.budget) {
            if (data_[at] != '`') {
                ++at;
                continue;
            }
            const bufsize_t closing = runLength(at);
            if (closing == length) {
                advance(at + closing - position_);
                return;
            }
            at += closing;
        }
        threadState.budget -= at - position_; // the search costs even when it fails
    }

    // An HTML tag or autolink on the line: its brackets are not brackets either.
    void skipAngleBrackets() {
        const unsigned char next = peek(1);
        const bool opensTag = (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') ||
                              next == '/' || next == '!' || next == '?';
        advance();
        if (!opensTag)
            return;
        for (bufsize_t at = position_; at < length_ && !isLineEnd(data_[at]); ++at) {
            threadState.budget -= 1;
            if (data_[at] == '<')
                return;
            if (data_[at] == '>') {
                advance(at + 1 - position_);
                return;
            }
        }
    }

private:
    bufsize_t runLength(bufsize_t at) const {
        bufsize_t end = at;
        while (end < length_ && data_[end] == '`')
            ++end;
        return end - at;
    }

    const unsigned char* data_;
    bufsize_t length_;
    bufsize_t position_;
};

// The closing bracket of the text that starts at the scanner's position: the first "]" outside
// code spans and tags that closes no "[" opened after the start.
std::optional<bufsize_t> findClosingBracket(Scanner& scanner) {
    int depth = 0;
    while (!scanner.atEnd() && !scanner.exhausted()) {
        const unsigned char c = scanner.peek();
        if (scanner.skipEscape())
            continue;
        if (c == '`') {
            scanner.skipBacktickRun();
        } else if (c == '<') {
            scanner.skipAngleBrackets();
        } else if (c == '[') {
            ++depth;
            scanner.advance();
        } else if (c == ']') {
            if (depth == 0)
                return scanner.position();
            --depth;
            scanner.advance();
        } else {
            scanner.advance();
        }
    }
    return std::nullopt;
}

// The attributes: balanced parentheses (backslash escapes allowed) up to the ")" that closes
// the one at the scanner's position. Returns the position just after that ")".
std::optional<bufsize_t> findAttributesEnd(Scanner& scanner) {
    if (scanner.peek() != '(')
        return std::nullopt;
    scanner.advance();
    int depth = 0;
    while (!scanner.atEnd() && !scanner.exhausted()) {
        if (scanner.skipEscape())
            continue;
        const unsigned char c = scanner.peek();
        scanner.advance();
        if (c == '(' && ++depth > maxParenthesisDepth)
            return std::nullopt;
        if (c == ')') {
            if (depth == 0)
                return scanner.position();
            --depth;
        }
    }
    return std::nullopt;
}

std::optional<Span> findSpan(const cmark_chunk& input, bufsize_t caret) {
    if (caret + 1 >= input.len || input.data[caret + 1] != '[')
        return std::nullopt;
    Scanner scanner(input, caret + 2);
    const auto textEnd = findClosingBracket(scanner);
    if (!textEnd)
        return std::nullopt;
    scanner.advance();
    const auto end = findAttributesEnd(scanner);
    if (!end)
        return std::nullopt;
    return Span{caret + 2, *textEnd, *end};
}

// The inline parse trims white space at the end of its input; inside the brackets that space
// is text, so it goes back at the end of the last text node (or into a text node of its own).
void restoreTrailingSpace(cmark_node* node, const unsigned char* text, bufsize_t length, int line,
                          int textColumn) {
    bufsize_t kept = length;
    while (kept > 0 && (text[kept - 1] == ' ' || text[kept - 1] == '\t'))
        --kept;
    if (kept == length)
        return;
    const std::string space(reinterpret_cast<const char*>(text) + kept, length - kept);
    cmark_node* last = node->last_child;
    if (last && last->type == CMARK_NODE_TEXT && last->end_line == line) {
        const std::string joined = std::string(cmark_node_get_literal(last)) + space;
        cmark_node_set_literal(last, joined.c_str());
    } else {
        last = cmark_node_new_with_mem(CMARK_NODE_TEXT, cmark_node_mem(node));
        cmark_node_set_literal(last, space.c_str());
        last->start_line = line;
        last->start_column = textColumn + static_cast<int>(kept);
        cmark_node_append_child(node, last);
    }
    last->end_line = line;
    last->end_column = textColumn + static_cast<int>(length) - 1;
}

// Parses the text between the brackets into inline children of the node. The node keeps the text
// as its content, as a paragraph does: the children's literals point into it. While the inlines
// are parsed the node's start column is the text's, so that the children get their columns.
void parseText(cmark_parser* parser, cmark_node* node, const unsigned char* text, bufsize_t length,
               int line, int textColumn) {
    cmark_strbuf_set(&node->content, text, length);
    const int column = node->start_column;
    node->start_line = line;
    node->start_column = textColumn;
    ++threadState.depth;
    cmark_parse_inlines(parser, node, parser->refmap, parser->options);
    --threadState.depth;
    node->start_column = column;
    restoreTrailingSpace(node, text, length, line, textColumn);
}

// Line ends (LF, CR LF, CR) in data[from, to) and the offset just after the last one.
std::pair<int, bufsize_t> lineEndsBetween(const unsigned char* data, bufsize_t from, bufsize_t to) {
    int count = 0;
    bufsize_t afterLast = from;
    for (bufsize_t at = from; at < to; ++at) {
        if (data[at] == '\n' || (data[at] == '\r' && (at + 1 >= to || data[at + 1] != '\n'))) {
            ++count;
            afterLast = at + 1;
        }
    }
    return {count, afterLast};
}

// The inline parser's column offset at the caret: minus the offset of its line's start in the
// input (0 on the input's first line).
int columnOffsetAt(const cmark_chunk& input, bufsize_t caret) {
    for (bufsize_t at = caret; at > 0; --at) {
        if (isLineEnd(input.data[at - 1]))
            return -static_cast<int>(at);
    }
    return 0;
}

// Whether the container may hold one more attribute over several lines.
bool admitMultiLineSpan(cmark_node* container) {
    auto& counts = threadState.multiLineSpans;
    auto entry = std::find_if(counts.begin(), counts.end(),
                              [&](const auto& pair) { return pair.first == container; });
    if (entry == counts.end()) {
        counts.emplace_back(container, 1);
        return true;
    }
    return ++entry->second <= maxMultiLineSpans;
}

// Calls visit(node) for every node below root in pre-order, skipping the subtree of `skipped`.
template <typename Visit>
void forEachDescendant(cmark_node* root, cmark_node* skipped, Visit visit) {
    cmark_node* node = root->first_child;
    while (node != nullptr) {
        if (node != skipped) {
            visit(node);
            if (node->first_child != nullptr) {
                node = node->first_child;
                continue;
            }
        }
        while (node != root && node->next == nullptr)
            node = node->parent;
        if (node == root)
            break;
        node = node->next;
    }
}

// The nested parse counted the columns of the text's later lines from the text's own start;
// the container's inline parser counts them from its block offset. (Code spans and raw HTML
// over several lines end at a column the parser counts from the line start alone.)
void shiftLaterLineColumns(cmark_node* attribute, int firstLine, int shift) {
    forEachDescendant(attribute, nullptr, [&](cmark_node* node) {
        const bool endsOwnColumn =
            (node->type == CMARK_NODE_CODE || node->type == CMARK_NODE_HTML_INLINE) &&
            node->end_line > node->start_line;
        if (node->start_line > firstLine)
            node->start_column += shift;
        if (node->end_line > firstLine && !endsOwnColumn)
            node->end_column += shift;
    });
}

void correct(const Correction& correction) {
    const auto fix = [&](int& line, int& column) {
        if (line < correction.line || (line == correction.line && column <= correction.column))
            return;
        if (line == correction.line)
            column += correction.columnShift;
        line += correction.lines;
    };
    forEachDescendant(correction.container, correction.attribute, [&](cmark_node* node) {
        fix(node->start_line, node->start_column);
        fix(node->end_line, node->end_column);
    });
}

// Owns a node made for a match until it is handed to the parser.
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};

cmark_node* matchAttributeOrThrow(cmark_syntax_extension* self, cmark_parser* parser,
                                  cmark_node* container, cmark_inline_parser* inlineParser) {
    const cmark_chunk& input = *cmark_inline_parser_get_chunk(inlineParser);
    const bufsize_t caret = cmark_inline_parser_get_offset(inlineParser);
    const auto span = findSpan(input, caret);
    if (!span)
        return nullptr;
    const auto [lineEnds, lastLineStart] = lineEndsBetween(input.data, caret, span->end);
    if (lineEnds > 0 && !admitMultiLineSpan(container))
        return nullptr;

    const int line = cmark_inline_parser_get_line(inlineParser);
    const int column = cmark_inline_parser_get_column(inlineParser); // of the caret
    std::unique_ptr<cmark_node, NodeDeleter> node(
        cmark_node_new_with_mem_and_ext(attributeType, parser->mem, self));
    node->start_line = line;
    node->start_column = column;
    node->end_line = line;
    node->end_column = column + static_cast<int>(span->end - 1 - caret);
    const int textColumn = column + 2;
    parseText(parser, node.get(), input.data + span->textBegin, span->textEnd - span->textBegin,
              line, textColumn);
    if (lineEnds > 0) {
        const int columnOffset = columnOffsetAt(input, caret);
        const int blockOffset = column - static_cast<int>(caret) - 1 - columnOffset;
        shiftLaterLineColumns(node.get(), line, blockOffset - (textColumn - 1));
        node->end_line = line + lineEnds;
        node->end_column = static_cast<int>(span->end - 1 - lastLineStart) + 1 + blockOffset;
        threadState.corrections.push_back({node.get(), container, line, column, lineEnds,
                                           -static_cast<int>(lastLineStart) - columnOffset});
    }
    cmark_inline_parser_set_offset(inlineParser, span->end);
    return node.release();
}

// The parser calls this from C, so no exception may leave it. One that does (the look-ahead and
// the corrections allocate) is reported and the caret stays text: the half-made node is freed,
// and the corrections and span counts it (or attributes nested in it) recorded are dropped, as
// they would point into it.
cmark_node* matchAttribute(cmark_syntax_extension* self, cmark_parser* parser,
                           cmark_node* container, unsigned char character,
                           cmark_inline_parser* inlineParser) noexcept {
    if (character != '^' || threadState.budget < 0 || threadState.depth >= maxNestingDepth)
        return nullptr;
    // A table cell holds only the inlines the table extension lists; cmark would drop the node
    // it cannot append (and the text it stands for), so the span stays text there.
    if (!cmark_node_can_contain_type(container, attributeType))
        return nullptr;
    const std::size_t corrections = threadState.corrections.size();
    const std::size_t spans = threadState.multiLineSpans.size();
    const int depth = threadState.depth;
    return platform::callbackBoundary(
        "inline attributes",
        [&] { return matchAttributeOrThrow(self, parser, container, inlineParser); },
        [&]() -> cmark_node* {
            threadState.corrections.resize(corrections);
            threadState.multiLineSpans.resize(spans);
            threadState.depth = depth;
            return nullptr;
        });
}

const char* typeString(cmark_syntax_extension*, cmark_node*) { return "attribute"; }

int canContain(cmark_syntax_extension*, cmark_node*, cmark_node_type child) {
    return CMARK_NODE_TYPE_INLINE_P(child) ? 1 : 0;
}

cmark_syntax_extension* makeExtension() {
    cmark_syntax_extension* extension = cmark_syntax_extension_new("attribute");
    attributeType = cmark_syntax_extension_add_node(1);
    cmark_syntax_extension_set_get_type_string_func(extension, typeString);
    cmark_syntax_extension_set_can_contain_func(extension, canContain);
    cmark_syntax_extension_set_match_inline_func(extension, matchAttribute);
    cmark_llist* special = cmark_llist_append(cmark_get_default_mem_allocator(), nullptr,
                                              reinterpret_cast<void*>(std::uintptr_t{'^'}));
    cmark_syntax_extension_set_special_inline_chars(extension, special);
    return extension;
}

} // namespace

cmark_syntax_extension* AttributeExtension::shared() {
    static cmark_syntax_extension* const extension = makeExtension();
    return extension;
}

cmark_node_type AttributeExtension::nodeType() {
    shared();
    return attributeType;
}

AttributeExtension::ParseScope::ParseScope(std::size_t inputBytes) {
    // Generous for any real text, linear for every text.
    threadState.budget = 8 * static_cast<long long>(inputBytes) + 4096;
    threadState.depth = 0;
    threadState.corrections.clear();
    threadState.multiLineSpans.clear();
}

AttributeExtension::ParseScope::~ParseScope() {
    threadState.budget = -1;
    threadState.corrections.clear();
    threadState.multiLineSpans.clear();
}

void AttributeExtension::ParseScope::correctPositions() {
    // Latest first: each correction is stated in the positions that the earlier ones still
    // leave stale.
    auto& corrections = threadState.corrections;
    for (auto correction = corrections.rbegin(); correction != corrections.rend(); ++correction)
        correct(*correction);
    corrections.clear();
}

} // namespace quillmere
