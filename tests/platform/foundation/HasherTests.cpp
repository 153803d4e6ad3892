#include "platform/foundation/Hasher.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <set>

using platform::Hasher;

// The value depends only on the byte stream: how it was cut into items does not matter, while
// the widths of the items do.
TEST(Hasher, SameBytesSameValueWhateverTheCalls) {
    Hasher bytes, combined;
    for (std::uint8_t b : {1, 0x34, 0x12, 1, 0x78, 0x56, 9, 0, 0, 0, 0, 0, 0, 0})
        bytes.combineByte(b);
    combined.combineByteAndUInt16(1, 0x1234);
    combined.combineByteAndUInt16(1, 0x5678);
    combined.combineWord(9);
    EXPECT_EQ(bytes.finalize(), combined.finalize());

    Hasher narrower;
    narrower.combineByte(1);
    narrower.combineByte(1);
    narrower.combineByte(1);
    Hasher wider;
    wider.combineByteAndUInt16(1, 0x0101);
    EXPECT_EQ(narrower.finalize(), wider.finalize());
    Hasher word;
    word.combineWord(0x010101);
    EXPECT_NE(wider.finalize(), word.finalize()); // trailing zero bytes count
}

TEST(Hasher, SmallChangesMoveManyBits) {
    std::set<std::uint64_t> seen;
    Hasher empty;
    seen.insert(empty.finalize());
    for (std::int64_t value = 0; value < 2000; ++value) {
        Hasher a, b;
        a.combineWord(value);
        b.combineWord(value ^ 1);
        seen.insert(a.finalize());
        EXPECT_GE(std::popcount(a.finalize() ^ b.finalize()), 12) << value;
    }
    EXPECT_EQ(seen.size(), 2001u);
}
