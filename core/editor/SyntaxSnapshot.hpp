#pragma once

#include "core/editor/SyntaxToken.hpp"
#include "platform/foundation/Range.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere {

class ParsedMarkdown;

// The editor's view of one analysed text: its length, every syntax token in walk order, and the
// text cut into segments, one per top-level block, each with a signature of its text and tokens.
// The styler restyles only segments whose signature or place changed, so one keystroke restyles
// one block. A plain value that refers to no text or view: a snapshot built on a background
// thread may be handed to the main thread as it is. Built whole, never changed.
class SyntaxSnapshot {
public:
    // Half-open range of indices into tokens().
    struct TokenIndices {
        std::size_t lower = 0;
        std::size_t upper = 0;

        std::size_t count() const { return upper - lower; }
        friend bool operator==(TokenIndices, TokenIndices) = default;
    };

    // One top-level stretch of the text.
    struct Segment {
        platform::Range range; // UTF-16 units of the whole text
        TokenIndices tokens;   // the tokens produced while this segment was the current one
        // Hash of the segment's text, of whether it starts the text, and of its tokens relative
        // to range.location; equal signatures mean equal styling wherever the segment lies.
        std::uint64_t signature = 0;
        // Hash of the signatures and lengths of this segment and every one before it. Segments
        // start at 0 and touch, so equal leading hashes at one index of two lists mean equal
        // segments at equal places up to that index: a list can be compared with another in
        // a binary search, without reading every segment.
        std::uint64_t leading = 0;
        // The same of this segment and every one after it: equal trailing hashes at equal
        // distances from the ends mean the same segments, shifted by the change in length.
        std::uint64_t trailing = 0;
    };

    // Parses the whole text (front matter split off, body parsed, source map built) and builds
    // its snapshot.
    explicit SyntaxSnapshot(std::u16string source);

    // Builds the snapshot of a parsed text. Pure; any thread.
    explicit SyntaxSnapshot(const ParsedMarkdown& parsed);

    // Length of the analysed text in UTF-16 units.
    std::int64_t utf16Length() const { return utf16Length_; }
    // Every token in walk order; later tokens are applied over earlier ones.
    const std::vector<SyntaxToken>& tokens() const { return tokens_; }
    // In text order, contiguous, covering 0 to utf16Length() exactly; empty for an empty text.
    const std::vector<Segment>& segments() const { return segments_; }
    // The segments moved out of a snapshot that is done with, for a caller that keeps them:
    // in a long text the list is long, and a copy of it would cost more than a keystroke's
    // restyling.
    std::vector<Segment> takeSegments() && { return std::move(segments_); }

private:
    // Where a segment starts and the index of its first token.
    struct Boundary {
        std::int64_t location;
        std::size_t firstToken;
    };

    void cutSegments(std::u16string_view text, const std::vector<Boundary>& boundaries);
    void chainSegments();
    std::uint64_t signature(std::u16string_view text, platform::Range range,
                            TokenIndices indices) const;

    std::int64_t utf16Length_ = 0;
    std::vector<SyntaxToken> tokens_;
    std::vector<Segment> segments_;
};

} // namespace quillmere
