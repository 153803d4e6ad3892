#pragma once

#include "core/document/SyntaxNode.hpp"
#include "core/document/SyntaxTreeArena.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

class SourceMap;

// The immutable syntax tree of one Markdown body, converted in one walk from cmark-gfm's tree
// (which is freed before the parse returns). The tree owns every node, child list and string in
// one arena, so it is freed at once and never walked on destruction; share it through
// std::shared_ptr<const SyntaxTree> and read it from any number of threads.
class SyntaxTree {
public:
    // Parses the body that the map was built over (its UTF-8 bytes, fed to the parser in one
    // piece). The map's line table serves to find the backticks around inline code. Never
    // fails; any thread; parses on different threads run side by side.
    static std::shared_ptr<const SyntaxTree> parse(const SourceMap& body);
    // The same for a body without a map at hand.
    static std::shared_ptr<const SyntaxTree> parse(std::string_view utf8);

    const SyntaxNode& document() const { return *document_; }
    // Number of nodes, the document included.
    std::size_t nodeCount() const { return nodeCount_; }

    // One line per node in pre-order, indented two spaces per level: the type string, the
    // source range as "[line:column-line:column]" (or "[-]"), then the node's properties and
    // literal. For tests and debugging.
    static std::string dump(const SyntaxNode& node);

    SyntaxTree(const SyntaxTree&) = delete;
    SyntaxTree& operator=(const SyntaxTree&) = delete;
    ~SyntaxTree() = default;

private:
    friend class SyntaxTreeBuilder;
    SyntaxTree() = default;

    SyntaxTreeArena arena_; // nodes, child lists and strings
    const SyntaxNode* document_ = nullptr;
    std::size_t nodeCount_ = 0;
};

} // namespace quillmere
