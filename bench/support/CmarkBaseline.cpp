/*
 * Parses a Markdown text with cmark-gfm and, if asked, renders it to HTML, building and freeing a
 * parser and tree of its own in each call.
 */
#include "support/CmarkBaseline.hpp"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <mutex>

namespace quillmere::bench {

void runCmarkBaseline(const std::string& bytes, CmarkOutput output) {
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_SOURCEPOS);
    // The lookup by name finds these extensions only once the core extensions are registered, so
    // the call_once has to come first.
    for (const char* name : {"table", "strikethrough", "tasklist"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    cmark_parser_feed(parser, bytes.data(), bytes.size());
    cmark_node* document = cmark_parser_finish(parser);
    benchmark::DoNotOptimize(document);
    if (output == CmarkOutput::html) {
        // The extension list belongs to the parser, so the parser must outlive the rendering.
        char* html = cmark_render_html(document, CMARK_OPT_SOURCEPOS,
                                       cmark_parser_get_syntax_extensions(parser));
        benchmark::DoNotOptimize(html);
        std::free(html);
    }
    cmark_node_free(document);
    cmark_parser_free(parser);
}

} // namespace quillmere::bench
