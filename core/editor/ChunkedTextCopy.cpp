/*
 * Keeps a long text as a list of blocks of chunks and edits it by building new pieces around the
 * change. Both assign overloads cut the text into chunks and swap out the whole block list, while
 * replace narrows an edit first to blocks, then to chunks, and rebuilds just that stretch. All
 * three store their result through replaceBlocks, which keeps blocks_ and blockLength_ in step;
 * length_ is updated by the callers. The join functions turn chunks or blocks taken earlier back
 * into one string and use no member state.
 */
#include "core/editor/ChunkedTextCopy.hpp"

#include "platform/text/AttributedString.hpp"

#include <algorithm>

namespace quillmere {

using platform::Range;

// A count of 0 is raised to 1, since replaceBlocks steps by it and would otherwise never advance.
ChunkedTextCopy::ChunkedTextCopy(std::size_t chunksPerBlock)
    : chunksPerBlock_(std::max<std::size_t>(chunksPerBlock, 1)) {}

void ChunkedTextCopy::appendChunks(std::vector<Chunk>& chunks, std::u16string_view text) {
    // substr shortens the last piece to what is left: 20000 units give chunks of 8192, 8192 and
    // 3616. An empty text gives no chunk.
    for (std::size_t from = 0; from < text.size(); from += std::size_t(chunkLength))
        chunks.push_back(
            std::make_shared<const std::u16string>(text.substr(from, std::size_t(chunkLength))));
}

void ChunkedTextCopy::replaceBlocks(std::size_t first, std::size_t last,
                                    const std::vector<Chunk>& chunks) {
    Blocks made;
    std::vector<std::int64_t> lengths;
    for (std::size_t from = 0; from < chunks.size(); from += chunksPerBlock_) {
        const std::size_t to = std::min(chunks.size(), from + chunksPerBlock_);
        std::int64_t length = 0;
        for (std::size_t i = from; i < to; ++i)
            length += std::int64_t(chunks[i]->size());
        made.push_back(std::make_shared<const std::vector<Chunk>>(
            chunks.begin() + std::ptrdiff_t(from), chunks.begin() + std::ptrdiff_t(to)));
        lengths.push_back(length);
    }
    // Dropping a block here releases this copy's reference alone, so a reader that took it earlier
    // keeps it alive.
    blocks_.erase(blocks_.begin() + std::ptrdiff_t(first), blocks_.begin() + std::ptrdiff_t(last));
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(first), made.begin(), made.end());
    // The same splice as for blocks_, so that one index names a block and its length in both
    // lists.
    blockLength_.erase(blockLength_.begin() + std::ptrdiff_t(first),
                       blockLength_.begin() + std::ptrdiff_t(last));
    blockLength_.insert(blockLength_.begin() + std::ptrdiff_t(first), lengths.begin(),
                        lengths.end());
}

void ChunkedTextCopy::assign(const platform::AttributedString& text) {
    std::vector<Chunk> chunks;
    length_ = text.length();
    for (std::int64_t from = 0; from < length_; from += chunkLength)
        chunks.push_back(std::make_shared<const std::u16string>(
            text.substring(Range{from, std::min(chunkLength, length_ - from)})));
    replaceBlocks(0, blocks_.size(), chunks);
}

void ChunkedTextCopy::assign(std::u16string_view text) {
    std::vector<Chunk> chunks;
    appendChunks(chunks, text);
    length_ = std::int64_t(text.size());
    replaceBlocks(0, blocks_.size(), chunks);
}

void ChunkedTextCopy::replace(Range range, std::u16string_view replacement) {
    // The location is clamped first because the room left for the length depends on it. In a text
    // of 40 units, {50, 10} becomes {40, 0}, an append.
    range.location = std::clamp<std::int64_t>(range.location, 0, length_);
    range.length = std::clamp<std::int64_t>(range.length, 0, length_ - range.location);
    // The blocks the edit touches, found by their lengths alone (no chunk is read): the one
    // holding range.location, or the last one when the edit is at the very end, up to the one
    // holding its last unit. base is where the first of them begins in the text.
    std::size_t firstBlock = 0;
    std::int64_t base = 0;
    while (firstBlock + 1 < blocks_.size() && base + blockLength_[firstBlock] <= range.location)
        base += blockLength_[firstBlock++];
    std::size_t endBlock = std::min(firstBlock + 1, blocks_.size());
    // The comparison is strict, so a block that begins exactly where the range ends is left alone.
    for (std::int64_t end = base + (blocks_.empty() ? 0 : blockLength_[firstBlock]);
         endBlock < blocks_.size() && end < range.max(); ++endBlock)
        end += blockLength_[endBlock];
    std::vector<Chunk> chunks;
    for (std::size_t b = firstBlock; b < endBlock; ++b)
        chunks.insert(chunks.end(), blocks_[b]->begin(), blocks_[b]->end());

    // Within those chunks: the first one the edit touches (start is where it begins) and the
    // last one.
    std::size_t first = 0;
    std::int64_t start = base;
    // An insertion on a boundary goes to the front of the later chunk; at the end of the text it
    // extends the last one.
    while (first + 1 < chunks.size() &&
           start + std::int64_t(chunks[first]->size()) <= range.location) {
        start += std::int64_t(chunks[first]->size());
        ++first;
    }
    std::size_t last = first;
    std::int64_t lastStart = start;
    while (last + 1 < chunks.size() &&
           lastStart + std::int64_t(chunks[last]->size()) < range.max()) {
        lastStart += std::int64_t(chunks[last]->size());
        ++last;
    }
    std::u16string edited;
    if (!chunks.empty()) {
        // What survives of the first chunk, the replacement and what survives of the last become
        // one string. With three chunks of 8192, replacing {8000, 9000} by 3 units keeps 8000 in
        // front and 7576 behind, 15579 in all.
        edited.assign(*chunks[first], 0, std::size_t(range.location - start));
        edited.append(replacement);
        const std::u16string& tail = *chunks[last];
        edited.append(tail, std::min(tail.size(), std::size_t(range.max() - lastStart)));
    } else {
        edited.assign(replacement);
    }
    std::vector<Chunk> made;
    // Up to 16384 units stay one chunk, so typing does not split a chunk at each key. An empty
    // result adds no chunk, which keeps empty chunks and blocks out of the lists.
    if (std::int64_t(edited.size()) > 2 * chunkLength)
        appendChunks(made, edited);
    else if (!edited.empty())
        made.push_back(std::make_shared<const std::u16string>(std::move(edited)));
    if (chunks.empty()) {
        chunks = std::move(made);
    } else {
        chunks.erase(chunks.begin() + std::ptrdiff_t(first),
                     chunks.begin() + std::ptrdiff_t(last) + 1);
        chunks.insert(chunks.begin() + std::ptrdiff_t(first), made.begin(), made.end());
    }
    // Regrouping may change the number of blocks: 64 chunks of which one was split in three make
    // 66, stored as blocks of 64 and 2.
    replaceBlocks(firstBlock, endBlock, chunks);
    length_ += std::int64_t(replacement.size()) - range.length;
}

std::vector<ChunkedTextCopy::Chunk> ChunkedTextCopy::chunks() const {
    std::vector<Chunk> all;
    for (const Block& block : blocks_)
        all.insert(all.end(), block->begin(), block->end());
    return all;
}

std::u16string ChunkedTextCopy::join(const std::vector<Chunk>& chunks) {
    // The lengths are summed first so that the string is allocated once.
    std::size_t length = 0;
    for (const Chunk& chunk : chunks)
        length += chunk->size();
    std::u16string text;
    text.reserve(length);
    for (const Chunk& chunk : chunks)
        text += *chunk;
    return text;
}

std::u16string ChunkedTextCopy::join(const Blocks& blocks) {
    std::size_t length = 0;
    for (const Block& block : blocks)
        for (const Chunk& chunk : *block)
            length += chunk->size();
    std::u16string text;
    text.reserve(length);
    for (const Block& block : blocks)
        for (const Chunk& chunk : *block)
            text += *chunk;
    return text;
}

} // namespace quillmere
