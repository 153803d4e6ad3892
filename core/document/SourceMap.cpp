#include "core/document/SourceMap.hpp"

#include "platform/foundation/Unicode.hpp"

#include <algorithm>
#include <cstring>

namespace quillmere {
namespace {

// UTF-16 units a UTF-8 byte adds when it is counted on its own: a lead byte stands for its whole
// character, a continuation byte for nothing.
inline std::int64_t utf16UnitsOfByte(unsigned char byte) {
    if (byte < 0x80)
        return 1;
    if (byte < 0xC0)
        return 0;
    return byte < 0xF0 ? 1 : 2;
}

// Whether the eight bytes from `at` are all ASCII and none ends a line: such runs make up most of
// a text and need nothing but counting.
inline bool isPlainASCIIWord(const unsigned char* at) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    // (x - ones) & ~x & highs is nonzero exactly when some byte of x is zero.
    const auto hasZeroByte = [](std::uint64_t x) { return ((x - ones) & ~x & highs) != 0; };
    return (word & highs) == 0 && !hasZeroByte(word ^ (ones * '\n')) &&
           !hasZeroByte(word ^ (ones * '\r'));
}

} // namespace

SourceMap::SourceMap(std::u16string_view text, std::int64_t baseOffset)
    : SourceMap(platform::utf8FromUTF16(text), baseOffset) {}

SourceMap::SourceMap(std::string utf8, std::int64_t baseOffset)
    : utf8_(std::move(utf8)), baseOffset_(baseOffset) {
    build();
}

void SourceMap::build() {
    lineStartsUTF8.assign(1, 0);
    lineStartsUTF16.assign(1, 0);
    lineIsASCII.clear();

    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8_.data());
    const std::int64_t count = static_cast<std::int64_t>(utf8_.size());
    std::int64_t u = 0;
    bool ascii = true;
    for (std::int64_t i = 0; i < count; ++i) {
        if (i + 8 <= count && isPlainASCIIWord(bytes + i)) {
            u += 8;
            i += 7;
            continue;
        }
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            ++u;
            if (byte != '\n' && byte != '\r')
                continue;
            if (byte == '\r' && i + 1 < count && bytes[i + 1] == '\n') {
                ++u;
                ++i;
            }
            lineIsASCII.push_back(ascii);
            lineStartsUTF8.push_back(i + 1);
            lineStartsUTF16.push_back(u);
            ascii = true;
        } else if (byte >= 0xC0) {
            u += byte < 0xF0 ? 1 : 2;
            ascii = false;
        }
    }
    lineIsASCII.push_back(ascii);
    utf16Count_ = u;
}

std::int64_t SourceMap::utf16Offset(std::int64_t line, std::int64_t column) const {
    if (line < 1)
        return baseOffset_;
    const auto lines = static_cast<std::int64_t>(lineStartsUTF8.size());
    if (line > lines)
        return baseOffset_ + utf16Count_;

    const std::size_t index = static_cast<std::size_t>(line - 1);
    const std::int64_t start = lineStartsUTF8[index];
    const std::int64_t end =
        line < lines ? lineStartsUTF8[index + 1] : static_cast<std::int64_t>(utf8_.size());
    // Columns are clamped to the line, terminator included; column - 1 may overflow for
    // extreme inputs, so clamp before adding.
    const std::int64_t offsetInLine = std::clamp<std::int64_t>(column, 1, end - start + 1) - 1;
    const std::int64_t byte = start + offsetInLine;

    std::int64_t result = baseOffset_ + lineStartsUTF16[index];
    if (lineIsASCII[index])
        return result + (byte - start);
    for (std::int64_t i = start; i < byte; ++i)
        result += utf16UnitsOfByte(static_cast<unsigned char>(utf8_[static_cast<std::size_t>(i)]));
    return result;
}

} // namespace quillmere
