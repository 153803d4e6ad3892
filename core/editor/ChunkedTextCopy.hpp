#pragma once

#include "platform/foundation/Range.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class AttributedString;
}

namespace quillmere {

// A copy of a text in shared, immutable chunks, kept up to date edit by edit. Handing the whole
// text to another thread then costs one reference per block of chunks instead of a copy of the
// text: the editor's background analysis of a long text takes its text this way, so that the
// main thread's share of it does not grow with the length of the text. An edit replaces only
// the chunks it touches, and the blocks that hold them, with new ones (chunks and blocks already
// handed out stay as they are). Main thread only; chunks and blocks may be read anywhere.
class ChunkedTextCopy {
public:
    using Chunk = std::shared_ptr<const std::u16string>;
    // Consecutive chunks, at most chunksPerBlock of them; never empty.
    using Block = std::shared_ptr<const std::vector<Chunk>>;
    using Blocks = std::vector<Block>;

    // Units a chunk is made of when the text is copied whole; an edited chunk is split again
    // when it grows past twice this.
    static constexpr std::int64_t chunkLength = 8192;

    // chunksPerBlock: at least 1 (a small number lets tests cross blocks in a short text).
    explicit ChunkedTextCopy(std::size_t chunksPerBlock = 64);

    // Copies the whole text (O(length)).
    void assign(const platform::AttributedString& text);
    // The same from a plain string: a worker that has the text may make the copy (the copy is
    // then moved to the main thread before use).
    void assign(std::u16string_view text);
    // Replaces the units of `range` (in the copy as it is) by `replacement`.
    void replace(platform::Range range, std::u16string_view replacement);

    std::int64_t length() const { return length_; }
    // The blocks in order: shares them, copies no text and few references.
    const Blocks& blocks() const { return blocks_; }
    // Every chunk in order (a reference each).
    std::vector<Chunk> chunks() const;
    // The text of a list of chunks, or of blocks, as one string (for the thread that took them).
    static std::u16string join(const std::vector<Chunk>& chunks);
    static std::u16string join(const Blocks& blocks);

private:
    // Appends `text` as chunks of at most chunkLength units.
    static void appendChunks(std::vector<Chunk>& chunks, std::u16string_view text);
    // Replaces blocks [first, last) by blocks made of `chunks`, with their lengths.
    void replaceBlocks(std::size_t first, std::size_t last, const std::vector<Chunk>& chunks);

    std::size_t chunksPerBlock_;
    Blocks blocks_;                         // in text order
    std::vector<std::int64_t> blockLength_; // UTF-16 units of each block, beside blocks_
    std::int64_t length_ = 0;               // UTF-16 units in all chunks
};

} // namespace quillmere
