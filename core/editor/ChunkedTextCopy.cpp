#include "core/editor/ChunkedTextCopy.hpp"

#include "platform/text/AttributedString.hpp"

#include <algorithm>

namespace quillmere {

using platform::Range;

void ChunkedTextCopy::appendChunks(std::vector<Chunk>& chunks, std::u16string_view text) {
    for (std::size_t from = 0; from < text.size(); from += std::size_t(chunkLength))
        chunks.push_back(
            std::make_shared<const std::u16string>(text.substr(from, std::size_t(chunkLength))));
}

void ChunkedTextCopy::assign(const platform::AttributedString& text) {
    chunks_.clear();
    length_ = text.length();
    for (std::int64_t from = 0; from < length_; from += chunkLength)
        chunks_.push_back(std::make_shared<const std::u16string>(
            text.substring(Range{from, std::min(chunkLength, length_ - from)})));
}

void ChunkedTextCopy::replace(Range range, std::u16string_view replacement) {
    range.location = std::clamp<std::int64_t>(range.location, 0, length_);
    range.length = std::clamp<std::int64_t>(range.length, 0, length_ - range.location);
    // The first chunk the edit touches: the one holding range.location, or the last one when
    // the edit is at the very end. start is where that chunk begins in the text.
    std::size_t first = 0;
    std::int64_t start = 0;
    while (first + 1 < chunks_.size() &&
           start + std::int64_t(chunks_[first]->size()) <= range.location) {
        start += std::int64_t(chunks_[first]->size());
        ++first;
    }
    // The last chunk it touches, and where that one begins.
    std::size_t last = first;
    std::int64_t lastStart = start;
    while (last + 1 < chunks_.size() &&
           lastStart + std::int64_t(chunks_[last]->size()) < range.max()) {
        lastStart += std::int64_t(chunks_[last]->size());
        ++last;
    }
    std::u16string edited;
    if (!chunks_.empty()) {
        edited.assign(*chunks_[first], 0, std::size_t(range.location - start));
        edited.append(replacement);
        const std::u16string& tail = *chunks_[last];
        edited.append(tail, std::min(tail.size(), std::size_t(range.max() - lastStart)));
    } else {
        edited.assign(replacement);
    }
    std::vector<Chunk> made;
    if (std::int64_t(edited.size()) > 2 * chunkLength)
        appendChunks(made, edited);
    else if (!edited.empty())
        made.push_back(std::make_shared<const std::u16string>(std::move(edited)));
    const auto at = chunks_.begin() + std::ptrdiff_t(first);
    if (chunks_.empty()) {
        chunks_ = std::move(made);
    } else {
        chunks_.erase(at, chunks_.begin() + std::ptrdiff_t(last) + 1);
        chunks_.insert(chunks_.begin() + std::ptrdiff_t(first), made.begin(), made.end());
    }
    length_ += std::int64_t(replacement.size()) - range.length;
}

std::u16string ChunkedTextCopy::join(const std::vector<Chunk>& chunks) {
    std::size_t length = 0;
    for (const Chunk& chunk : chunks)
        length += chunk->size();
    std::u16string text;
    text.reserve(length);
    for (const Chunk& chunk : chunks)
        text += *chunk;
    return text;
}

} // namespace quillmere
