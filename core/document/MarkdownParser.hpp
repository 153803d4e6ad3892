#pragma once

#include <cmark-gfm.h>

#include <memory>
#include <string_view>

namespace quillmere {

// Frees a cmark tree (the document node and everything below it).
struct CmarkNodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
using CmarkDocument = std::unique_ptr<cmark_node, CmarkNodeDeleter>;

// The one cmark-gfm configuration every parse of the system uses: source positions on, smart
// punctuation and footnotes off, the extensions "table", "strikethrough" and "tasklist" attached
// in that order and the inline-attributes extension after them ("autolink" and "tagfilter" are
// registered, never attached). Re-entrant: each call owns its parser and tree.
class MarkdownParser {
public:
    // The node types that cmark-gfm's extensions assign at registration, looked up once.
    struct ExtensionTypes {
        cmark_node_type table;
        cmark_node_type tableRow; // header and body rows alike
        cmark_node_type tableCell;
        cmark_node_type strikethrough;
        cmark_node_type attribute;
        const cmark_syntax_extension* tasklist; // marks list items that carry a box
    };

    // Parses UTF-8 Markdown fed in one piece; never fails; any thread.
    static CmarkDocument parse(std::string_view utf8);

    static const ExtensionTypes& extensionTypes();
};

} // namespace quillmere
