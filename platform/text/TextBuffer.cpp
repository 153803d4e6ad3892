#include "platform/text/TextBuffer.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <utility>

namespace platform {

namespace {

// Up to this many units a text is edited in place, without a gap: moving that much costs less
// than keeping the gap, and short texts (a cell, a fragment) stay contiguous for flat().
constexpr std::int64_t flatLimit = 4096;
// A new gap holds at least this many units, and a thirty-second of the text, so that opening it
// again (which moves the units after it) is rare while typing in a long text.
constexpr std::int64_t minimumGap = 256;

} // namespace

TextBuffer::TextBuffer(const TextBuffer& other) { assignFrom(other); }

TextBuffer& TextBuffer::operator=(const TextBuffer& other) {
    if (this != &other)
        assignFrom(other);
    return *this;
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : buffer_(std::move(other.buffer_)), gapStart_(std::exchange(other.gapStart_, 0)),
      gapLength_(std::exchange(other.gapLength_, 0)) {
    other.buffer_.clear();
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    buffer_ = std::move(other.buffer_);
    gapStart_ = std::exchange(other.gapStart_, 0);
    gapLength_ = std::exchange(other.gapLength_, 0);
    other.buffer_.clear();
    return *this;
}

void TextBuffer::assignFrom(const TextBuffer& other) {
    // The copy is contiguous: the text before the gap, then the text after it.
    const auto before = std::size_t(other.gapStart_);
    buffer_.assign(other.buffer_, 0, before);
    buffer_.append(other.buffer_, before + std::size_t(other.gapLength_));
    gapStart_ = 0;
    gapLength_ = 0;
}

std::u16string TextBuffer::substring(Range range) const {
    assert(range.location >= 0 && range.length >= 0 && range.max() <= length());
    std::u16string_view view;
    if (contiguous(range, &view))
        return std::u16string(view);
    std::u16string result;
    result.reserve(std::size_t(range.length));
    result.append(buffer_, std::size_t(range.location), std::size_t(gapStart_ - range.location));
    result.append(buffer_, std::size_t(gapStart_ + gapLength_),
                  std::size_t(range.max() - gapStart_));
    return result;
}

bool TextBuffer::contiguous(Range range, std::u16string_view* view) const {
    const std::u16string_view all(buffer_);
    if (range.max() <= gapStart_ || range.empty()) {
        *view =
            all.substr(std::size_t(std::min(range.location, gapStart_)), std::size_t(range.length));
        return true;
    }
    if (range.location >= gapStart_) {
        *view = all.substr(std::size_t(range.location + gapLength_), std::size_t(range.length));
        return true;
    }
    *view = {};
    return false;
}

const std::u16string& TextBuffer::flat() const {
    if (gapLength_ > 0) {
        moveGap(length());
        // Shrinking keeps the capacity: a gap opened at the end again needs no allocation.
        buffer_.resize(std::size_t(length()));
        gapLength_ = 0;
    }
    return buffer_;
}

void TextBuffer::moveGap(std::int64_t position) const {
    if (gapLength_ > 0 && position < gapStart_) {
        std::memmove(buffer_.data() + position + gapLength_, buffer_.data() + position,
                     std::size_t(gapStart_ - position) * sizeof(char16_t));
    } else if (gapLength_ > 0 && position > gapStart_) {
        std::memmove(buffer_.data() + gapStart_, buffer_.data() + gapStart_ + gapLength_,
                     std::size_t(position - gapStart_) * sizeof(char16_t));
    }
    gapStart_ = position;
}

void TextBuffer::openGap(std::int64_t position, std::int64_t room) const {
    moveGap(position);
    if (gapLength_ >= room)
        return;
    const std::int64_t added = std::max({room - gapLength_, minimumGap, length() / 32});
    buffer_.insert(std::size_t(gapStart_ + gapLength_), std::size_t(added), u'\0');
    gapLength_ += added;
}

void TextBuffer::replace(Range range, std::u16string_view text) {
    assert(range.location >= 0 && range.length >= 0 && range.max() <= length());
    const std::less_equal<const char16_t*> notAfter;
    if (!text.empty() && notAfter(buffer_.data(), text.data()) &&
        notAfter(text.data(), buffer_.data() + buffer_.size())) {
        const std::u16string copy(text); // a view into this buffer
        replace(range, copy);
        return;
    }
    const auto inserted = std::int64_t(text.size());
    if (gapLength_ == 0 && range.location == length()) {
        buffer_.append(text); // building a text: amortised growth, no gap
        gapStart_ = length();
        return;
    }
    if (gapLength_ == 0 && (range.max() == length() || length() + inserted <= flatLimit)) {
        // At the end, or in a short text: edit in place and stay contiguous.
        buffer_.replace(std::size_t(range.location), std::size_t(range.length), text);
        gapStart_ = length();
        return;
    }
    // The replaced units join the gap, then the new ones fill its start.
    moveGap(range.location);
    gapLength_ += range.length;
    openGap(range.location, inserted);
    std::copy(text.begin(), text.end(), buffer_.begin() + std::ptrdiff_t(gapStart_));
    gapStart_ += inserted;
    gapLength_ -= inserted;
}

void TextBuffer::append(std::u16string_view text) { replace(Range(length(), 0), text); }

void TextBuffer::reserve(std::int64_t units) {
    if (gapLength_ == 0)
        buffer_.reserve(std::size_t(std::max<std::int64_t>(units, 0)));
}

bool operator==(const TextBuffer& a, const TextBuffer& b) {
    if (a.length() != b.length())
        return false;
    for (std::int64_t i = 0; i < a.length(); ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}

} // namespace platform
