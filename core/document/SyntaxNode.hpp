#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere {

// A position in the parsed body as the parser reports it: 1-based line, 1-based column counted
// in UTF-8 bytes of that line. SourceMap turns it into a UTF-16 offset of the whole document.
struct SourceLocation {
    std::int32_t line = 0;
    std::int32_t column = 0;

    friend constexpr bool operator==(SourceLocation, SourceLocation) = default;
    friend constexpr auto operator<=>(SourceLocation, SourceLocation) = default;
};

// The bytes a node was parsed from: lower is its first byte, upper lies just after its last.
// An inline code node's range includes its backtick runs.
struct SourceRange {
    SourceLocation lower;
    SourceLocation upper;

    friend constexpr bool operator==(SourceRange, SourceRange) = default;
};

class SyntaxTree;

// One node of an immutable Markdown syntax tree. Nodes live in the arena of the SyntaxTree that
// made them and are valid as long as that tree is; they are never copied or changed after the
// parse, so any number of threads may read them at once.
class SyntaxNode {
public:
    enum class Kind : std::uint8_t {
        // Blocks.
        document,
        blockQuote,
        unorderedList,
        orderedList,
        listItem,
        paragraph,
        heading,
        codeBlock,
        htmlBlock,
        thematicBreak,
        table,
        tableHead, // the header row: its children are cells
        tableBody, // the rows after the header row (present, maybe empty, in every table)
        tableRow,
        tableCell,
        otherBlock, // a block kind of the parser this tree does not tell apart
        // Inlines.
        text,
        softBreak,
        lineBreak,
        inlineCode,
        inlineHTML,
        emphasis,
        strong,
        strikethrough,
        link,
        image,
        attribute, // ^[text](attributes): its children are the inlines of the text
        otherInline,
    };

    // The box of a task list item.
    enum class TaskState : std::uint8_t { none, open, ticked };
    enum class TableAlignment : std::uint8_t { none, left, center, right };
    // What follows the number of an ordered list item.
    enum class ListDelimiter : std::uint8_t { none, period, parenthesis };

    SyntaxNode(const SyntaxNode&) = delete;
    SyntaxNode& operator=(const SyntaxNode&) = delete;

    Kind kind() const { return kind_; }
    bool isInline() const { return kind_ >= Kind::text; }
    bool isBlock() const { return !isInline(); }
    // The parser's name of the kind ("block_quote", "table_header", "attribute" ...); the
    // synthesised table body is "table_body".
    std::string_view typeString() const;

    // The children in source order; the parent is null for the document.
    std::span<const SyntaxNode* const> children() const { return {children_, childCount_}; }
    std::size_t childCount() const { return childCount_; }
    const SyntaxNode* parent() const { return parent_; }

    // Where the node was parsed from, or nothing when the parser gave it no position (soft
    // breaks, for instance).
    std::optional<SourceRange> sourceRange() const {
        if (!hasRange_)
            return std::nullopt;
        return range_;
    }

    // Heading: its level, 1 to 6 (ATX and setext alike); 0 for every other kind.
    int headingLevel() const { return kind_ == Kind::heading ? number_ : 0; }
    // Ordered list: its start number; 0 for every other kind.
    std::uint32_t listStart() const {
        return kind_ == Kind::orderedList ? static_cast<std::uint32_t>(number_) : 0;
    }
    // Lists: whether the list is tight (no blank lines between its items).
    bool isTight() const { return isTight_; }
    ListDelimiter listDelimiter() const { return listDelimiter_; }
    // Unordered list: its bullet character ('-', '+' or '*'); 0 otherwise.
    char bulletMarker() const { return bulletMarker_; }
    // List item: its task box, from the task list extension.
    TaskState taskState() const { return taskState_; }

    // The UTF-8 text of a text node, the code of an inline code node (without its backticks)
    // or a code block, the raw HTML of an HTML block or inline HTML; empty for other kinds.
    std::string_view literal() const {
        return kind_ == Kind::table ? std::string_view()
                                    : std::string_view(chars(), literalLength_);
    }
    // literal() as UTF-16.
    std::u16string literalText() const;
    // Code block: the info string after the opening fence, and whether there was a fence.
    std::string_view fenceInfo() const {
        return kind_ == Kind::codeBlock ? std::string_view(chars() + literalLength_, extraLength_)
                                        : std::string_view();
    }
    bool isFenced() const { return isFenced_; }
    // Link: its destination; image: its source. Nothing for an empty one and for other kinds.
    std::optional<std::string_view> destination() const {
        if ((kind_ != Kind::link && kind_ != Kind::image) || extraLength_ == 0)
            return std::nullopt;
        return std::string_view(chars() + literalLength_, extraLength_);
    }
    // Link and image: the title, possibly empty.
    std::string_view title() const {
        if (kind_ != Kind::link && kind_ != Kind::image)
            return {};
        return std::string_view(chars() + literalLength_ + extraLength_, titleLength_);
    }
    // Table: one alignment per column; empty for other kinds.
    std::span<const TableAlignment> columnAlignments() const {
        if (kind_ != Kind::table)
            return {};
        return {static_cast<const TableAlignment*>(data_), extraLength_};
    }

    // The text a leaf shows when nothing else knows it: the literal of a text, inline code or
    // raw HTML leaf, nothing for a leaf without one and for nodes with children.
    std::optional<std::u16string> plainTextForm() const;

private:
    friend class SyntaxTreeBuilder;
    SyntaxNode() = default;

    const char* chars() const { return static_cast<const char*>(data_); }

    // Kept small: a large document has hundreds of thousands of nodes.
    const SyntaxNode* parent_ = nullptr;
    const SyntaxNode* const* children_ = nullptr; // childCount_ entries in the tree's arena
    // In the arena: for a table its TableAlignment array (extraLength_ entries); for other kinds
    // the UTF-8 literal, then the fence info or destination, then the title, back to back.
    const void* data_ = nullptr;
    std::uint32_t literalLength_ = 0; // bytes
    std::uint32_t extraLength_ = 0;   // bytes, or columns of a table
    std::uint32_t titleLength_ = 0;   // bytes
    std::uint32_t childCount_ = 0;
    SourceRange range_;       // meaningful only when hasRange_
    std::int32_t number_ = 0; // heading level or list start
    Kind kind_ = Kind::document;
    TaskState taskState_ = TaskState::none;
    ListDelimiter listDelimiter_ = ListDelimiter::none;
    char bulletMarker_ = 0;
    bool hasRange_ : 1 = false;
    bool isTight_ : 1 = false;
    bool isFenced_ : 1 = false;
};

} // namespace quillmere
