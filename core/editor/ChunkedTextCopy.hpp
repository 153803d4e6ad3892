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
// text to another thread then costs one reference per chunk instead of a copy of the text: the
// editor's background analysis of a long text takes its text this way, so that the main thread's
// share of it does not grow with the length of the text. An edit replaces only the chunks it
// touches (with new ones; chunks already handed out stay as they are). Main thread only; the
// chunks themselves may be read anywhere.
class ChunkedTextCopy {
public:
    using Chunk = std::shared_ptr<const std::u16string>;

    // Units a chunk is made of when the text is copied whole; an edited chunk is split again
    // when it grows past twice this.
    static constexpr std::int64_t chunkLength = 8192;

    // Copies the whole text (O(length)).
    void assign(const platform::AttributedString& text);
    // Replaces the units of `range` (in the copy as it is) by `replacement`.
    void replace(platform::Range range, std::u16string_view replacement);

    std::int64_t length() const { return length_; }
    // The chunks in order: shares them, copies no text.
    const std::vector<Chunk>& chunks() const { return chunks_; }
    // The text of a list of chunks as one string (for the thread that took them).
    static std::u16string join(const std::vector<Chunk>& chunks);

private:
    // Appends `text` as chunks of at most chunkLength units.
    static void appendChunks(std::vector<Chunk>& chunks, std::u16string_view text);

    std::vector<Chunk> chunks_; // in text order; none empty
    std::int64_t length_ = 0;   // UTF-16 units in all chunks
};

} // namespace quillmere
