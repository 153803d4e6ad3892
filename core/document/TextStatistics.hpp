#pragma once

#include <cstdint>
#include <string_view>

namespace quillmere {

// Word and character counts of a text exactly as given (markup and front matter included;
// nothing is parsed). An immutable value; no thread affinity.
class TextStatistics {
public:
    // Counts the text; never fails; any thread.
    explicit TextStatistics(std::u16string_view text);

    // Segments of a word-break pass over the whole text that hold letters, numbers, kana or
    // ideographs (spaces and punctuation do not count).
    std::int64_t words() const { return words_; }
    // User-perceived characters (extended grapheme clusters); CR LF counts one.
    std::int64_t characters() const { return characters_; }
    // Minutes at 230 words a minute, rounded half away from zero; at least 1 when there is a
    // word, 0 when there is none.
    std::int64_t readingMinutes() const;

    friend bool operator==(const TextStatistics&, const TextStatistics&) = default;

private:
    std::int64_t words_ = 0;
    std::int64_t characters_ = 0;
};

} // namespace quillmere
