#include "core/document/SourceMap.hpp"

#include "platform/foundation/Unicode.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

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

// Columns the parser counts for a byte: it reads NUL as U+FFFD, three bytes.
inline std::int64_t columnsOfByte(unsigned char byte) { return byte == 0 ? 3 : 1; }

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highs = 0x8080808080808080u;

// Bit 7 set in each zero byte of x. The lowest flagged byte is always a zero byte; bytes above
// a zero byte may be flagged falsely, so only "the first" and "any" are read off the result.
inline std::uint64_t zeroBytes(std::uint64_t x) { return (x - ones) & ~x & highs; }

// Number of bytes of a mask with only bit 7 of bytes set (no popcount instruction needed).
inline std::int64_t flaggedBytes(std::uint64_t mask) {
    return static_cast<std::int64_t>(((mask >> 7) * ones) >> 56);
}

// Eight bytes as one word, the first byte lowest.
inline std::uint64_t loadWord(const unsigned char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// Line tables of maps that are gone, kept for the next build: a document is mapped again on every
// parse (each pause in typing), and the pages of fresh tables cost a fault each, several times
// the work of filling them. Maps are built and freed on any thread, so the pool is locked.
class TablePool {
public:
    static TablePool& shared() {
        static TablePool* const pool = new TablePool(); // never destroyed: maps may outlive statics
        return *pool;
    }

    // An empty table with room for `entries`, reused when one is at hand.
    std::vector<std::int64_t> take(std::size_t entries) {
        std::vector<std::int64_t> table;
        if (entries >= smallestPooledEntries) {
            std::lock_guard guard(lock_);
            for (auto kept = free_.begin(); kept != free_.end(); ++kept) {
                if (kept->capacity() >= entries) {
                    table = std::move(*kept);
                    free_.erase(kept);
                    pooledBytes_ -= table.capacity() * sizeof(std::int64_t);
                    break;
                }
            }
        }
        table.clear();
        table.reserve(entries);
        return table;
    }

    void give(std::vector<std::int64_t>&& table) {
        const std::size_t bytes = table.capacity() * sizeof(std::int64_t);
        if (table.capacity() < smallestPooledEntries)
            return;
        std::lock_guard guard(lock_);
        if (pooledBytes_ + bytes > pooledBytesLimit)
            return;
        pooledBytes_ += bytes;
        free_.push_back(std::move(table));
    }

    // Frees every kept table; answers the bytes freed.
    std::size_t releaseAll() {
        std::vector<std::vector<std::int64_t>> spent;
        {
            std::lock_guard guard(lock_);
            spent.swap(free_);
            pooledBytes_ = 0;
        }
        std::size_t bytes = 0;
        for (const auto& table : spent)
            bytes += table.capacity() * sizeof(std::int64_t);
        return bytes;
    }

private:
    // Smaller tables come from the allocator's own free lists, where they are cheap anyway.
    static constexpr std::size_t smallestPooledEntries = 32 * 1024;
    // Tables of about 60 MB of text.
    static constexpr std::size_t pooledBytesLimit = 64 * 1024 * 1024;

    std::mutex lock_;
    std::vector<std::vector<std::int64_t>> free_;
    std::size_t pooledBytes_ = 0;
};

} // namespace

std::size_t SourceMap::releasePooledTables() { return TablePool::shared().releaseAll(); }

SourceMap::SourceMap(std::u16string_view text, std::int64_t baseOffset)
    : SourceMap(platform::utf8FromUTF16(text), baseOffset) {}

SourceMap::SourceMap(std::string utf8, std::int64_t baseOffset)
    : utf8_(std::move(utf8)), baseOffset_(baseOffset) {
    build();
}

SourceMap::~SourceMap() {
    TablePool& pool = TablePool::shared();
    pool.give(std::move(lineStartsUTF8));
    pool.give(std::move(lineStartsUTF16));
}

// Eight bytes at a time: a word is cut at its first line terminator, and the bytes before it are
// counted from bit masks (a continuation byte adds no unit, a four-byte lead adds two), so that
// the work per line is a few words and one terminator whatever the characters. The last bytes
// that do not fill a word are read one by one.
void SourceMap::build() {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8_.data());
    const std::size_t count = utf8_.size();
    // Markdown has many short lines (blank ones, list items, fences), so the tables are reserved
    // for an average line of 16 bytes: pages that stay unused are never touched, and a text of
    // shorter lines only costs a reallocation.
    const std::size_t expectedLines = count / 16 + 1;
    TablePool& pool = TablePool::shared();
    lineStartsUTF8 = pool.take(expectedLines);
    lineStartsUTF16 = pool.take(expectedLines);
    lineIsASCII.clear();
    lineIsASCII.reserve(expectedLines);
    lineStartsUTF8.push_back(0);
    lineStartsUTF16.push_back(0);

    std::int64_t u = 0;
    bool ascii = true;
    const auto endLine = [&](std::size_t next) {
        lineIsASCII.push_back(ascii);
        lineStartsUTF8.push_back(static_cast<std::int64_t>(next));
        lineStartsUTF16.push_back(u);
        ascii = true;
    };
    std::size_t i = 0;
    while (i + 8 <= count) {
        const std::uint64_t word = loadWord(bytes + i);
        const std::uint64_t ends =
            zeroBytes(word ^ (ones * '\n')) | zeroBytes(word ^ (ones * '\r'));
        const std::size_t span =
            ends == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(ends)) / 8;
        const std::uint64_t kept =
            span == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * span)) - 1;
        const std::uint64_t high = word & highs & kept;
        const bool hasNUL = (zeroBytes(word) & kept) != 0;
        if (high == 0) {
            u += static_cast<std::int64_t>(span);
            ascii = ascii && !hasNUL;
        } else {
            const std::uint64_t bit6 = (word << 1) & highs;
            const std::uint64_t leads = high & bit6;
            const std::uint64_t fourByteLeads = leads & (word << 2) & (word << 3);
            u += static_cast<std::int64_t>(span) - flaggedBytes(high & ~bit6) +
                 flaggedBytes(fourByteLeads);
            ascii = ascii && !hasNUL && leads == 0;
        }
        i += span;
        if (ends == 0)
            continue;
        ++u;
        if (bytes[i] == '\r' && i + 1 < count && bytes[i + 1] == '\n') {
            ++u;
            ++i;
        }
        endLine(++i);
    }
    for (; i < count; ++i) {
        const unsigned char byte = bytes[i];
        u += utf16UnitsOfByte(byte);
        if (byte >= 0xC0 || byte == 0)
            ascii = false;
        if (byte != '\n' && byte != '\r')
            continue;
        if (byte == '\r' && i + 1 < count && bytes[i + 1] == '\n') {
            ++u;
            ++i;
        }
        endLine(i + 1);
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
    const std::int64_t start = lineStart(index);
    const std::int64_t end = lineEnd(index);
    // Columns are clamped to the line, terminator included; column - 1 may overflow for
    // extreme inputs, so clamp before subtracting.
    std::int64_t columns = std::clamp<std::int64_t>(column, 1, 3 * (end - start) + 1) - 1;

    std::int64_t result = baseOffset_ + lineStartsUTF16[index];
    if (lineIsASCII[index])
        return result + std::min(columns, end - start);
    for (std::int64_t i = start; i < end && columns > 0; ++i) {
        const auto byte = static_cast<unsigned char>(utf8_[static_cast<std::size_t>(i)]);
        result += utf16UnitsOfByte(byte);
        columns -= columnsOfByte(byte);
    }
    return result;
}

std::int64_t SourceMap::byteOffset(std::int64_t line, std::int64_t column) const {
    if (line < 1)
        return 0;
    if (line > static_cast<std::int64_t>(lineStartsUTF8.size()))
        return static_cast<std::int64_t>(utf8_.size());
    const std::size_t index = static_cast<std::size_t>(line - 1);
    const std::int64_t start = lineStart(index);
    const std::int64_t end = lineEnd(index);
    std::int64_t columns = std::clamp<std::int64_t>(column, 1, 3 * (end - start) + 1) - 1;
    if (lineIsASCII[index])
        return start + std::min(columns, end - start);
    std::int64_t i = start;
    for (; i < end && columns > 0; ++i)
        columns -= columnsOfByte(static_cast<unsigned char>(utf8_[static_cast<std::size_t>(i)]));
    // Inside a multi-byte character: just after it.
    while (i < end &&
           (static_cast<unsigned char>(utf8_[static_cast<std::size_t>(i)]) & 0xC0) == 0x80)
        ++i;
    return i;
}

std::int64_t SourceMap::column(std::int64_t line, std::int64_t byteOffset) const {
    if (line < 1 || line > static_cast<std::int64_t>(lineStartsUTF8.size()))
        return 1;
    const std::size_t index = static_cast<std::size_t>(line - 1);
    const std::int64_t start = lineStart(index);
    const std::int64_t byte = std::clamp(byteOffset, start, lineEnd(index));
    if (lineIsASCII[index])
        return byte - start + 1;
    std::int64_t columns = 1;
    for (std::int64_t i = start; i < byte; ++i)
        columns += columnsOfByte(static_cast<unsigned char>(utf8_[static_cast<std::size_t>(i)]));
    return columns;
}

} // namespace quillmere
