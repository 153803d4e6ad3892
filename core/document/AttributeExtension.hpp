#pragma once

#include <cmark-gfm-extension_api.h>

#include <cstddef>

namespace quillmere {

// A cmark-gfm syntax extension that reads ^[text](attributes) as one inline-attributes node
// (type string "attribute") whose children are the inlines of the text; the attributes
// themselves are not kept. Where it does not match, the characters stay ordinary text.
class AttributeExtension {
public:
    // The extension, made once per process and shared by every parser; it keeps no state of
    // its own. The first call must happen before any parse (the parser's one-time set-up).
    static cmark_syntax_extension* shared();
    // The node type of the inline-attributes node.
    static cmark_node_type nodeType();

    // Per-thread state of one parse: a budget of bytes that the extension's look-ahead may scan
    // (a multiple of the input size, so that no input makes the parse quadratic) and the depth
    // of attributes nested in attributes. The extension matches nothing outside a scope; scopes
    // do not nest.
    class ParseScope {
    public:
        explicit ParseScope(std::size_t inputBytes);
        ~ParseScope();
        ParseScope(const ParseScope&) = delete;
        ParseScope& operator=(const ParseScope&) = delete;

        // After the parse: corrects the positions that attributes over several lines left
        // behind them (the inline parser does not learn about the lines they consumed).
        void correctPositions();
    };
};

} // namespace quillmere
