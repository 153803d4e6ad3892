// Parsing and counting, each beside the plainest work on the same text:
//   parse:      ParsedMarkdown (front matter, UTF-8, source map, cmark-gfm, conversion to the
//               typed tree) vs cmark-gfm's own parse of the same bytes with the stock
//               extensions, tree freed in both
//   statistics: TextStatistics vs one bare ICU word-break pass over the same text
#include "core/ParsedMarkdown.hpp"
#include "core/TextStatistics.hpp"
#include "platform/foundation/Unicode.hpp"
#include "support/CorpusGenerator.hpp"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <unicode/ubrk.h>

#include <map>
#include <string>

namespace {

using quillmere::bench::generateMarkdownCorpusUTF16;

const std::u16string& corpus(std::size_t units) {
    static std::map<std::size_t, std::u16string> texts;
    auto& text = texts[units];
    if (text.empty())
        text = generateMarkdownCorpusUTF16(units);
    return text;
}

void parsedMarkdown(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        quillmere::ParsedMarkdown parsed(text);
        benchmark::DoNotOptimize(parsed.document().childCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void cmarkParse(benchmark::State& state) {
    const std::string bytes =
        platform::utf8FromUTF16(corpus(static_cast<std::size_t>(state.range(0))));
    cmark_gfm_core_extensions_ensure_registered();
    for (auto _ : state) {
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_SOURCEPOS);
        for (const char* name : {"table", "strikethrough", "tasklist"})
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        cmark_parser_feed(parser, bytes.data(), bytes.size());
        cmark_node* document = cmark_parser_finish(parser);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void textStatistics(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        quillmere::TextStatistics statistics(text);
        benchmark::DoNotOptimize(statistics.words());
    }
}

void bareWordBreakPass(benchmark::State& state) {
    const std::u16string& text = corpus(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* iterator =
            ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar*>(text.data()),
                      static_cast<int32_t>(text.size()), &status);
        std::int64_t boundaries = 0;
        while (ubrk_next(iterator) != UBRK_DONE)
            ++boundaries;
        ubrk_close(iterator);
        benchmark::DoNotOptimize(boundaries);
    }
}

using quillmere::bench::corpus100KB;
using quillmere::bench::corpus10MB;
using quillmere::bench::corpus1MB;

BENCHMARK(parsedMarkdown)
    ->Arg(corpus100KB)
    ->Arg(corpus1MB)
    ->Arg(corpus10MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(cmarkParse)
    ->Arg(corpus100KB)
    ->Arg(corpus1MB)
    ->Arg(corpus10MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(textStatistics)->Arg(corpus1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(bareWordBreakPass)->Arg(corpus1MB)->Unit(benchmark::kMillisecond);

} // namespace
