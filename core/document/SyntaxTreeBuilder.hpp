#pragma once
// The conversion of cmark-gfm's tree into a SyntaxTree, with the repairs of the parser's
// positions where they stray from the source.

#include "core/document/MarkdownParser.hpp"
#include "core/document/ParagraphLines.hpp"
#include "core/document/SourceMap.hpp"
#include "core/document/SyntaxTree.hpp"

// The conversion reads literals, positions and list details straight from the nodes: the
// public getters copy every literal into a fresh C string first.
#include <cmark-gfm/node.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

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
    int runOfBackticks(std::int64_t line, std::int64_t column, int direction) const;
    void storeStrings(SyntaxNode& node, const cmark_chunk& literal, const cmark_chunk& extra,
                      const cmark_chunk& title);
    void fillList(SyntaxNode& node, const cmark_list& list);
    void fillAlignments(SyntaxNode& node, cmark_node* source);
    void finishChildren(Frame& frame);
    void emptyCaretCell(const Frame& cell);

    // Where the parser's positions stray from the source (each is described where defined).
    // A block finalised on the line after its end, inside the next block of its parent.
    void repairBlockFinalisedPastItsParent(SyntaxNode& node) const;
    // A setext heading ended where it was finalised, after its underline.
    void repairSetextHeadingEndedAfterUnderline(const Frame& heading);
    // The text of an unmatched backtick run placed on the character after the run.
    void repairTextPlacedAfterUnmatchedBackticks(SyntaxNode& text);
    // A code span's position without its backtick runs, whose length is not recorded.
    int backticksLeftOutOfCodeSpanPosition(const Position& code) const;

    template <typename T> T* allocateArray(std::size_t count) {
        return static_cast<T*>(tree_->arena_.allocate(sizeof(T) * count, alignof(T)));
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

} // namespace quillmere
