#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Converts syntax-tree positions (1-based line, 1-based column in UTF-8 bytes of the parsed body)
// into UTF-16 offsets of the whole document. Lines end at LF, CR LF and a lone CR only, as the
// parser counts them. Built in one pass; a conversion indexes the line tables directly and reads
// bytes only on lines with multi-byte characters, and then only up to the column.
class SourceMap {
public:
    // Builds the tables over the parsed text; baseOffset is the text's UTF-16 offset in the
    // document (the front matter's UTF-16 length, or 0).
    explicit SourceMap(std::u16string_view text, std::int64_t baseOffset = 0);
    SourceMap(std::string utf8, std::int64_t baseOffset);

    // UTF-16 offset in the whole document; total over all integer pairs.
    std::int64_t utf16Offset(std::int64_t line, std::int64_t column) const;

    const std::string& utf8() const { return utf8_; }
    std::int64_t baseOffset() const { return baseOffset_; }
    std::int64_t utf16Count() const { return utf16Count_; }
    std::size_t lineCount() const { return lineStartsUTF8.size(); }

    // Byte offset in utf8() at which each line starts; the first entry is 0.
    std::vector<std::int64_t> lineStartsUTF8;
    // UTF-16 offset in the parsed text of each line start, parallel to lineStartsUTF8.
    std::vector<std::int64_t> lineStartsUTF16;
    // Per line: true when it holds no byte of 0xC0 or above (its terminator does not count).
    std::vector<bool> lineIsASCII;

private:
    void build();

    std::string utf8_;        // the UTF-8 bytes of the parsed text (the body, no front matter)
    std::int64_t baseOffset_; // UTF-16 offset of the parsed text within the document
    std::int64_t utf16Count_ = 0;
};

} // namespace quillmere
