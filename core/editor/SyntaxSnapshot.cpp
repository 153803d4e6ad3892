#include "core/editor/SyntaxSnapshot.hpp"

#include "core/document/ParsedMarkdown.hpp"
#include "core/editor/SyntaxTokenizer.hpp"
#include "platform/foundation/Hasher.hpp"
#include "platform/foundation/TextLines.hpp"

namespace quillmere {

using platform::Range;

SyntaxSnapshot::SyntaxSnapshot(std::u16string source)
    : SyntaxSnapshot(ParsedMarkdown(std::move(source))) {}

SyntaxSnapshot::SyntaxSnapshot(const ParsedMarkdown& parsed) {
    const std::u16string_view text = parsed.source();
    const auto length = static_cast<std::int64_t>(text.size());
    SyntaxTokenizer::Walker walker(parsed);
    std::vector<Boundary> boundaries;

    // Front matter always opens the first segment, even when its token cannot be added.
    if (const auto& frontMatter = parsed.frontMatter()) {
        boundaries.push_back({0, 0});
        const std::int64_t frontLength = frontMatter->utf16Length();
        if (frontLength >= 1 && frontLength <= length)
            walker.add(SyntaxToken::Kind::frontMatter, Range{0, frontLength});
    }

    const SourceMap& map = parsed.map();
    for (const SyntaxNode* block : parsed.document().children()) {
        if (const auto range = block->sourceRange()) {
            const std::int64_t start = map.utf16Offset(range->lower.line, range->lower.column);
            if (start <= map.baseOffset() + map.utf16Count()) {
                // The first segment starts at 0, taking in any blank lines before the block.
                // A block starting on the line of the previous one joins its segment.
                if (boundaries.empty()) {
                    boundaries.push_back({0, 0});
                } else {
                    const std::int64_t lineStart = platform::lineRange(text, {start, 0}).location;
                    if (lineStart > boundaries.back().location)
                        boundaries.push_back({lineStart, walker.tokens.size()});
                }
            }
        }
        walker.visit(*block);
    }
    if (boundaries.empty() && length >= 1)
        boundaries.push_back({0, 0});

    utf16Length_ = length;
    tokens_ = std::move(walker.tokens);
    cutSegments(text, boundaries);
}

void SyntaxSnapshot::cutSegments(std::u16string_view text,
                                 const std::vector<Boundary>& boundaries) {
    segments_.reserve(boundaries.size());
    for (std::size_t k = 0; k < boundaries.size(); ++k) {
        const bool isLast = k + 1 == boundaries.size();
        const std::int64_t start = boundaries[k].location;
        const std::int64_t end = isLast ? utf16Length_ : boundaries[k + 1].location;
        const TokenIndices indices{boundaries[k].firstToken,
                                   isLast ? tokens_.size() : boundaries[k + 1].firstToken};
        const Range range{start, end - start};
        segments_.push_back({range, indices, signature(text, range, indices)});
    }
    chainSegments();
}

namespace {

// The hash of a segment's signature and length, chained onto the hash of its neighbours.
std::uint64_t chained(std::uint64_t neighbours, const SyntaxSnapshot::Segment& segment) {
    platform::Hasher hasher(neighbours);
    hasher.combineWord(static_cast<std::int64_t>(segment.signature));
    hasher.combineWord(segment.range.length);
    return hasher.finalize();
}

} // namespace

void SyntaxSnapshot::chainSegments() {
    std::uint64_t leading = 0;
    for (Segment& segment : segments_)
        leading = segment.leading = chained(leading, segment);
    std::uint64_t trailing = 0;
    for (auto segment = segments_.rbegin(); segment != segments_.rend(); ++segment)
        trailing = segment->trailing = chained(trailing, *segment);
}

// Fed in a fixed order and widths: one byte for "starts the text", then per UTF-16 unit a byte 1
// and the unit, then per token its kind, its location relative to the segment and its length.
// Segments are contiguous, so the units of the text are each read once over all segments.
std::uint64_t SyntaxSnapshot::signature(std::u16string_view text, Range range,
                                        TokenIndices indices) const {
    platform::Hasher hasher;
    hasher.combineByte(range.location == 0 ? 1 : 0);
    for (char16_t unit : text.substr(static_cast<std::size_t>(range.location),
                                     static_cast<std::size_t>(range.length)))
        hasher.combineByteAndUInt16(1, unit);
    for (std::size_t i = indices.lower; i < indices.upper; ++i) {
        const SyntaxToken& token = tokens_[i];
        token.kind.hash(hasher);
        hasher.combineWord(token.range.location - range.location);
        hasher.combineWord(token.range.length);
    }
    return hasher.finalize();
}

} // namespace quillmere
