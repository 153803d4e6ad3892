#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere {

// A metadata block at the very top of a Markdown text: an opening line "---", at least one
// non-blank line, and a closing line "---" or "...". Everything that parses a text splits the
// block off first, parses only the body behind it and offsets body positions by utf16Length().
// Immutable; the only way to obtain one is detect().
class FrontMatter {
public:
    struct Detection;

    // One line of a text and where the next one begins.
    struct Line {
        std::u16string_view text; // the line, without its terminator
        std::size_t next;         // UTF-16 offset just after the terminator, or the text's end
    };

    // The block at the top of the text and the UTF-16 offset where the body starts, or nothing
    // when the text does not open with a block. Pure; any thread.
    static std::optional<Detection> detect(std::u16string_view text);

    // The lines between the delimiter lines with their terminators, less the terminator of
    // the last one; empty when the closing line directly follows the opening line.
    const std::u16string& yaml() const { return yaml_; }
    // UTF-16 units from the start of the text through the closing line's terminator; equals
    // the body's offset in the text.
    std::int64_t utf16Length() const { return utf16Length_; }

    bool operator==(const FrontMatter&) const = default;

    // The steps detect() is made of.

    // The line that starts at UTF-16 offset `from`: up to (not including) the next line
    // terminator, or to the end of the text; a position past the end gives an empty last line.
    static Line frontMatterLine(std::size_t from, std::u16string_view text);
    // Whether the line, less trailing spaces and tabs, equals one of the delimiters. Leading
    // white space stays, so an indented delimiter never matches.
    static bool isFrontMatterDelimiter(std::u16string_view line,
                                       std::span<const std::u16string_view> delimiters);

private:
    FrontMatter(std::u16string yaml, std::int64_t utf16Length)
        : yaml_(std::move(yaml)), utf16Length_(utf16Length) {}

    std::u16string yaml_;
    std::int64_t utf16Length_; // UTF-16 units, >= 0
};

struct FrontMatter::Detection {
    FrontMatter frontMatter;
    std::size_t bodyStart; // UTF-16 offset of the body in the detected text
};

} // namespace quillmere
