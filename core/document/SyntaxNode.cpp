/*
 * Gives a node its type name and its text as UTF-16. The names are string literals, so a returned
 * view stays valid even after the tree is gone. The text is converted from the UTF-8 in the tree's
 * arena into a new string on each call.
 */
#include "core/document/SyntaxNode.hpp"

#include "platform/foundation/Unicode.hpp"

namespace quillmere {

std::string_view SyntaxNode::typeString() const {
    switch (kind_) {
    case Kind::document:
        return "document";
    case Kind::blockQuote:
        return "block_quote";
    // Both list kinds share one name; a caller that must tell them apart needs kind().
    case Kind::unorderedList:
    case Kind::orderedList:
        return "list";
    case Kind::listItem:
        return taskState_ == TaskState::none ? "item" : "tasklist";
    case Kind::paragraph:
        return "paragraph";
    case Kind::heading:
        return "heading";
    case Kind::codeBlock:
        return "code_block";
    case Kind::htmlBlock:
        return "html_block";
    case Kind::thematicBreak:
        return "thematic_break";
    case Kind::table:
        return "table";
    case Kind::tableHead:
        return "table_header";
    case Kind::tableBody:
        return "table_body";
    case Kind::tableRow:
        return "table_row";
    case Kind::tableCell:
        return "table_cell";
    case Kind::otherBlock:
        return "block";
    case Kind::text:
        return "text";
    case Kind::softBreak:
        return "softbreak";
    case Kind::lineBreak:
        return "linebreak";
    case Kind::inlineCode:
        return "code";
    case Kind::inlineHTML:
        return "html_inline";
    case Kind::emphasis:
        return "emph";
    case Kind::strong:
        return "strong";
    case Kind::strikethrough:
        return "strikethrough";
    case Kind::link:
        return "link";
    case Kind::image:
        return "image";
    case Kind::attribute:
        return "attribute";
    case Kind::otherInline:
        return "inline";
    }
    // Reached only by a value outside the enumerators. With no default case, the compiler can warn
    // when a new Kind lacks a name.
    return "";
}

std::u16string SyntaxNode::literalText() const { return platform::utf16FromUTF8(literal()); }

// The kind decides, not the length: an empty code block gives an empty string, while a soft break
// or a link gives nullopt.
std::optional<std::u16string> SyntaxNode::plainTextForm() const {
    switch (kind_) {
    case Kind::text:
    case Kind::inlineCode:
    case Kind::inlineHTML:
    case Kind::htmlBlock:
    case Kind::codeBlock:
        return literalText();
    default:
        return std::nullopt;
    }
}

} // namespace quillmere
