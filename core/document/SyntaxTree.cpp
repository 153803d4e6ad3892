/*
 * Turns Markdown text into a syntax tree and prints a tree as text. Parsing runs cmark-gfm over
 * the map's bytes, then a builder walks the result with the same map to correct positions.
 * Printing walks the finished nodes and writes one line for each.
 */
#include "core/document/SyntaxTree.hpp"

#include "core/document/MarkdownParser.hpp"
#include "core/document/SourceMap.hpp"
#include "core/document/SyntaxTreeBuilder.hpp"

#include <string>

namespace quillmere {

// The builder copies every string into the tree's arena, so the cmark document, which must live
// through build(), can go on return. The tree keeps no reference to the map either, so a temporary
// one will do.
std::shared_ptr<const SyntaxTree> SyntaxTree::parse(const SourceMap& body) {
    CmarkDocument document = MarkdownParser::parse(body.utf8());
    return SyntaxTreeBuilder(body).build(document.get());
}

std::shared_ptr<const SyntaxTree> SyntaxTree::parse(std::string_view utf8) {
    return parse(SourceMap(std::string(utf8), 0));
}

namespace {

// Keeps a literal with line breaks on one output line. Quotes and backslashes pass unchanged, so
// the output is for reading, not parsing back.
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
        // The alignment's value indexes the letters, so left then none prints "l-"; the order of
        // the enumerators matters here.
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
        // Copies the pair, since pop_back() destroys the entry.
        const auto [node, depth] = pending.back();
        pending.pop_back();
        appendNodeLine(out, *node, depth);
        const auto children = node->children();
        // Pushed last to first, so that the first child is popped next and its whole subtree is
        // printed before its sibling.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(*child, depth + 1);
    }
    return out;
}

} // namespace quillmere
