#include "core/document/MarkdownParser.hpp"

#include "core/document/AttributeExtension.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>

#include <array>
#include <cstring>
#include <mutex>

namespace quillmere {
namespace {

// Source positions on; smart punctuation, footnotes, hard breaks and every other option off.
constexpr int parseOptions = CMARK_OPT_SOURCEPOS;

struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
using ParserHandle = std::unique_ptr<cmark_parser, ParserDeleter>;

struct Registry {
    // Attached in this order to every parser.
    std::array<cmark_syntax_extension*, 4> extensions{};
    MarkdownParser::ExtensionTypes types{};
};

ParserHandle newConfiguredParser(const Registry& registry) {
    ParserHandle parser(cmark_parser_new(parseOptions));
    for (cmark_syntax_extension* extension : registry.extensions)
        cmark_parser_attach_syntax_extension(parser.get(), extension);
    return parser;
}

// The extension node types are numbered at registration; read them off a small parse.
void lookUpExtensionTypes(Registry& registry) {
    static constexpr std::string_view sample = "|a|\n|-|\n|b|\n\n~~s~~ ^[t](u)\n";
    ParserHandle parser = newConfiguredParser(registry);
    AttributeExtension::ParseScope scope(sample.size());
    cmark_parser_feed(parser.get(), sample.data(), sample.size());
    CmarkDocument document(cmark_parser_finish(parser.get()));
    auto& types = registry.types;
    cmark_iter* iter = cmark_iter_new(document.get());
    while (cmark_iter_next(iter) != CMARK_EVENT_DONE) {
        cmark_node* node = cmark_iter_get_node(iter);
        const char* name = cmark_node_get_type_string(node);
        const cmark_node_type type = cmark_node_get_type(node);
        if (std::strcmp(name, "table") == 0)
            types.table = type;
        else if (std::strcmp(name, "table_row") == 0)
            types.tableRow = type;
        else if (std::strcmp(name, "table_cell") == 0)
            types.tableCell = type;
        else if (std::strcmp(name, "strikethrough") == 0)
            types.strikethrough = type;
    }
    cmark_iter_free(iter);
    types.attribute = AttributeExtension::nodeType();
    types.tasklist = registry.extensions[2];
}

// Registration touches cmark-gfm's global registry and must happen once, before any parse.
const Registry& registry() {
    static Registry shared;
    static std::once_flag once;
    std::call_once(once, [] {
        cmark_gfm_core_extensions_ensure_registered();
        shared.extensions = {cmark_find_syntax_extension("table"),
                             cmark_find_syntax_extension("strikethrough"),
                             cmark_find_syntax_extension("tasklist"), AttributeExtension::shared()};
        lookUpExtensionTypes(shared);
    });
    return shared;
}

// cmark-gfm 0.29.0.gfm.6 keeps the inline parser's table of special characters in one
// process-wide array: each parse adds its extensions' characters ('~', '^') when its inline phase
// (and each table row) starts and removes them when it ends, so a parse ending on one thread makes
// a parse running on another miss strikethrough and attributes. The library's parse itself is
// therefore serialised; everything around it (conversion, source map, statistics) runs in
// parallel.
std::mutex& specialCharactersLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

CmarkDocument MarkdownParser::parse(std::string_view utf8) {
    const Registry& shared = registry();
    std::lock_guard guard(specialCharactersLock());
    ParserHandle parser = newConfiguredParser(shared);
    AttributeExtension::ParseScope scope(utf8.size());
    cmark_parser_feed(parser.get(), utf8.data(), utf8.size());
    CmarkDocument document(cmark_parser_finish(parser.get()));
    scope.correctPositions();
    return document;
}

const MarkdownParser::ExtensionTypes& MarkdownParser::extensionTypes() { return registry().types; }

} // namespace quillmere
