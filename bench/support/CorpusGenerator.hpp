#pragma once

#include "platform/foundation/Range.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillmere::bench {

// The seed every benchmark uses, so that all of them measure the same texts.
inline constexpr std::uint64_t corpusSeed = 0x51C0FFEEu;

// The three standard sizes.
inline constexpr std::size_t corpus100KB = 100 * 1024;
inline constexpr std::size_t corpus1MB = 1024 * 1024;
inline constexpr std::size_t corpus10MB = 10 * 1024 * 1024;

// Realistic Markdown that mixes every construct the system reads: front matter, ATX and setext
// headings, paragraphs with emphasis, strong text, strikethrough, links, images, code spans,
// attribute spans and inline HTML, nested bullet and ordered lists, task lists, tables with
// alignments, block quotes and callouts, fenced and indented code, HTML blocks and thematic
// breaks, with some accented letters, CJK and emoji. Built from whole blocks until it holds at
// least `bytes` UTF-8 bytes (it stops at the end of the block that reaches the size). The same
// size and seed give the same text on every platform.
std::string generateMarkdownCorpus(std::size_t bytes, std::uint64_t seed = corpusSeed);
// generateMarkdownCorpus(bytes) made once per size and kept for the life of the program, for
// benchmarks that open the same text in every iteration. Main thread only.
const std::string& cachedMarkdownCorpus(std::size_t bytes);

// The same text, built until it holds at least `utf16Units` UTF-16 code units.
std::u16string generateMarkdownCorpusUTF16(std::size_t utf16Units, std::uint64_t seed = corpusSeed);
// generateMarkdownCorpusUTF16(utf16Units) made once per length and kept for the life of the
// program. Main thread only.
const std::u16string& cachedMarkdownCorpusUTF16(std::size_t utf16Units);

// A text of at least `utf16Units` units holding the standard text of `sharedUnits` units (of the
// standard seed) in its middle, with text of other seeds before and after it; shorter requests
// give the shared text alone. Cases that compare sizes work on the same paragraphs in every size
// this way, in the middle of the larger texts.
struct CorpusAround {
    std::u16string text;
    platform::Range shared; // where the shared text lies in `text`
};
CorpusAround generateMarkdownCorpusAroundUTF16(std::size_t utf16Units,
                                               std::size_t sharedUnits = corpus100KB);

} // namespace quillmere::bench
