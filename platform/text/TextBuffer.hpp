#pragma once

#include "platform/foundation/Range.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The characters of an attributed string: UTF-16 units in a gap buffer. The units live in one
// array with a run of unused slots (the gap) at the place of the last edit, so typing at one
// place costs the units typed, not the length of the text: an edit first moves the gap to its
// place (a copy of the units between the old and the new place), then writes into it.
//
// flat() hands out the whole text as one std::u16string, as readers that want a contiguous
// string expect; it closes the gap by moving it to the end, so the next edit somewhere else
// pays the move back. Hot paths (a paragraph's layout, a character, a substring) read through
// at() and substring() instead and leave the gap where it is.
class TextBuffer {
public:
    TextBuffer() = default;
    explicit TextBuffer(std::u16string text) : buffer_(std::move(text)) {}
    TextBuffer(const TextBuffer& other);
    TextBuffer& operator=(const TextBuffer& other);
    // A moved-from buffer is empty (and usable).
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;

    std::int64_t length() const { return std::int64_t(buffer_.size()) - gapLength_; }
    bool empty() const { return length() == 0; }

    // The unit at index (0 <= index < length()).
    char16_t at(std::int64_t index) const {
        return buffer_[std::size_t(index < gapStart_ ? index : index + gapLength_)];
    }
    // The units of range (which must lie inside the text).
    std::u16string substring(Range range) const;
    // The units of range as one view when they do not straddle the gap; an empty view (and
    // false) when they do.
    bool contiguous(Range range, std::u16string_view* view) const;

    // The whole text, contiguous. Valid until the next change; closes the gap (see above).
    const std::u16string& flat() const;

    // Replaces the units of range (inside the text) by text, which may view this buffer.
    void replace(Range range, std::u16string_view text);
    void append(std::u16string_view text);
    // Room for length units in all.
    void reserve(std::int64_t length);

    friend bool operator==(const TextBuffer& a, const TextBuffer& b);

    // Where the gap stands and whether there is one, for tests of its movements.
    std::int64_t gapStart() const { return gapStart_; }
    bool isFlat() const { return gapLength_ == 0; }

private:
    // Makes the gap start at position and hold at least room units.
    void openGap(std::int64_t position, std::int64_t room) const;
    void moveGap(std::int64_t position) const;
    // Copies the text (without the gap) from other.
    void assignFrom(const TextBuffer& other);

    // The units, with gapLength_ unused slots from gapStart_ on. Mutable: flat() closes the gap
    // of a const buffer, which changes where units are stored but not the text.
    mutable std::u16string buffer_;
    mutable std::int64_t gapStart_ = 0;  // UTF-16 offset in the text where the gap begins
    mutable std::int64_t gapLength_ = 0; // unused slots; 0: the buffer is the text
};

} // namespace platform
