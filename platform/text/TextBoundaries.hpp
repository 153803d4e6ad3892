#pragma once

// Where the caret may stand and what a word is, for moving and selecting in a text: grapheme
// cluster and word boundaries from ICU, paragraphs by their terminators. Every offset is a
// UTF-16 offset; the functions clamp what they are given, so any input gives an answer.
//
// Each query runs ICU over the one paragraph around the offset only, so its cost does not grow
// with the length of the text. A CR LF pair is one cluster (ICU's rule GB3), so no query ever
// answers the offset between its CR and its LF.

#include "platform/foundation/Range.hpp"

#include <cstdint>
#include <string_view>

namespace platform::boundaries {

// The next and the previous grapheme cluster boundary (the text's ends stay where they are).
std::int64_t nextCluster(std::u16string_view text, std::int64_t index);
std::int64_t previousCluster(std::u16string_view text, std::int64_t index);
// The cluster boundary at or before index (index itself when it is one).
std::int64_t clusterStart(std::u16string_view text, std::int64_t index);

// The end of the word at or after index, skipping what lies between words (as Ctrl+Right does),
// and the start of the word before index (as Ctrl+Left does).
std::int64_t nextWordEnd(std::u16string_view text, std::int64_t index);
std::int64_t previousWordStart(std::u16string_view text, std::int64_t index);
// The word (or the run of spaces or the punctuation) around index, for a double click. At the
// end of a paragraph it is the word before.
Range wordRange(std::u16string_view text, std::int64_t index);
// Whether a range of the text is a word (letters or digits), as a spelling checker wants.
bool isWord(std::u16string_view text, Range range);

// The start of the paragraph holding index, and the start of the next one.
std::int64_t paragraphStart(std::u16string_view text, std::int64_t index);
std::int64_t paragraphEnd(std::u16string_view text, std::int64_t index);
// The paragraph with its terminator, for a triple click.
Range paragraphRangeAt(std::u16string_view text, std::int64_t index);

} // namespace platform::boundaries
