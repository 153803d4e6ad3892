#pragma once

#include <cmark-gfm.h>

#include <cstdint>
#include <vector>

namespace quillmere {

class SourceMap;

// Where the inline content of each line of one paragraph (or heading) starts in the source, for
// correcting the columns cmark-gfm gives inline nodes on the block's later lines.
//
// The inline parser counts a later line's columns from where that line's content starts, plus
// the block's start column; right only while every line has the first line's prefix. A lazy
// line (no "> " of its quote, less indent than its list item) or a differently spaced prefix
// shifts every position on it, and a code span or raw HTML that ends on a later line gets its
// end column without any prefix at all. The content start of a line is found as the block
// phase found it: the containers around the block, outermost first, each matched against the
// line (a block quote by its marker, a list item by its indentation, tabs to stops of four).
class ParagraphLines {
public:
    explicit ParagraphLines(const SourceMap& body) : body_(body) {}

    // Starts on `block`, a paragraph or heading of the parse of `body` (the tables of the block
    // before are kept for their room: a document has a paragraph for every few lines).
    void start(const cmark_node* block);

    // What to add to a column the inline parser gave on `line`; 0 on the block's first line.
    std::int32_t shift(std::int32_t line);
    // Bytes of `line` before its content starts (the containers' prefix, for a lazy line only as
    // much of it as matched); 0 on the block's first line.
    std::int32_t contentStart(std::int32_t line);

private:
    struct Container {
        bool isQuote;       // a block quote, else a list item
        std::int32_t width; // list item: columns of indentation its later lines need
    };

    std::int32_t findContentStart(std::int32_t line) const;

    const SourceMap& body_;
    std::int32_t firstLine_;            // the block's first line (1-based)
    std::int32_t blockOffset_;          // the columns the inline parser adds on every line
    std::vector<Container> containers_; // outermost first
    std::vector<std::int32_t> starts_;  // per later line, found on demand; -1: not yet
};

} // namespace quillmere
