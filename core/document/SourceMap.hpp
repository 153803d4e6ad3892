#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Converts syntax-tree positions (1-based line, 1-based column in UTF-8 bytes of the parsed body)
// into UTF-16 offsets of the whole document. Lines end at LF, CR LF and a lone CR only, as the
// parser counts them. Built in one pass; a conversion indexes the line tables directly and reads
// bytes only on lines with multi-byte characters (or NUL), and then only up to the column.
//
// The parser reads a NUL byte as U+FFFD, three bytes, before it counts columns: on a line with
// NUL a column is not a byte offset, and the line is read byte by byte like a non-ASCII one.
class SourceMap {
public:
    // Builds the tables over the parsed text; baseOffset is the text's UTF-16 offset in the
    // document (the front matter's UTF-16 length, or 0).
    explicit SourceMap(std::u16string_view text, std::int64_t baseOffset = 0);
    SourceMap(std::string utf8, std::int64_t baseOffset);
    // Hands the line tables to the next map built (see SourceMap.cpp).
    ~SourceMap();
    // Frees the tables that maps gone left for the next build; answers the bytes freed. For a
    // process that will not map a text again for a while.
    static std::size_t releasePooledTables();
    SourceMap(const SourceMap&) = default;
    SourceMap(SourceMap&&) = default;
    SourceMap& operator=(const SourceMap&) = default;
    SourceMap& operator=(SourceMap&&) = default;

    // UTF-16 offset in the whole document; total over all integer pairs.
    std::int64_t utf16Offset(std::int64_t line, std::int64_t column) const;
    // Byte offset in utf8() of a parser column on a line (1-based both), clamped to the line
    // (terminator included); a column inside a character gives the offset just after it. A line
    // outside the text gives the start or the end of the text.
    std::int64_t byteOffset(std::int64_t line, std::int64_t column) const;
    // The parser's column (1-based) of a byte offset in utf8() on a line, the inverse of
    // byteOffset(); the offset is clamped to the line.
    std::int64_t column(std::int64_t line, std::int64_t byteOffset) const;

    const std::string& utf8() const { return utf8_; }
    std::int64_t baseOffset() const { return baseOffset_; }
    std::int64_t utf16Count() const { return utf16Count_; }
    std::size_t lineCount() const { return lineStartsUTF8.size(); }

    // Byte offset in utf8() at which each line starts; the first entry is 0.
    std::vector<std::int64_t> lineStartsUTF8;
    // UTF-16 offset in the parsed text of each line start, parallel to lineStartsUTF8.
    std::vector<std::int64_t> lineStartsUTF16;
    // Per line: true when it holds no byte of 0xC0 or above and no NUL (its terminator does not
    // count), so that its columns are byte offsets and UTF-16 offsets alike.
    std::vector<bool> lineIsASCII;

private:
    void build();
    // Byte offsets of the start of a line (1-based, inside the text) and of the start of the next
    // one (the end of the text for the last line).
    std::int64_t lineStart(std::size_t index) const { return lineStartsUTF8[index]; }
    std::int64_t lineEnd(std::size_t index) const {
        return index + 1 < lineStartsUTF8.size() ? lineStartsUTF8[index + 1]
                                                 : static_cast<std::int64_t>(utf8_.size());
    }

    std::string utf8_;        // the UTF-8 bytes of the parsed text (the body, no front matter)
    std::int64_t baseOffset_; // UTF-16 offset of the parsed text within the document
    std::int64_t utf16Count_ = 0;
};

} // namespace quillmere
