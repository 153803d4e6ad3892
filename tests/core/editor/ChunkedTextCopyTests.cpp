/*
 * Applies the same edits to a plain UTF-16 string and to a chunked copy, and requires the two to
 * agree after each one. The string is the reference: a round clips its range to the string, edits
 * the string, edits the copy, then compares length and joined text and checks the size limits of
 * chunks and blocks. The lists taken before the first edit are joined again at the end, which
 * shows that editing replaces shared pieces and does not write into them.
 */
#include "core/editor/ChunkedTextCopy.hpp"

#include "platform/text/AttributedString.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

using platform::Range;
using quillmere::ChunkedTextCopy;

namespace {

// Since 7 and 26 share no factor, all 26 letters come up before the pattern repeats; seed 0 starts
// a, h, o, v, c. Another seed shifts the start, so text put in the wrong place is likely to show.
std::u16string letters(std::size_t length, std::size_t seed) {
    std::u16string text(length, u'a');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = char16_t(u'a' + (i * 7 + seed) % 26);
    return text;
}

} // namespace

// Edits of every size at every kind of place (chunk and block starts and ends, the text's ends,
// across chunks and blocks) leave the copy equal to the text edited the plain way; chunks and
// blocks handed out before an edit keep what they held.
TEST(ChunkedTextCopy, FollowsEveryEditAndLeavesHandedOutChunksAlone) {
    for (const std::size_t chunksPerBlock : {std::size_t(64), std::size_t(2), std::size_t(1)}) {
        SCOPED_TRACE(chunksPerBlock);
        const std::int64_t chunk = ChunkedTextCopy::chunkLength;
        std::u16string text = letters(std::size_t(3 * chunk + 17), 0);
        ChunkedTextCopy copy(chunksPerBlock);
        copy.assign(platform::AttributedString(text));
        ASSERT_EQ(copy.chunks().size(), 4u);
        // Rounded up: four chunks need 1 block at 64 per block, 2 at two per block and 4 at one
        // per block.
        EXPECT_EQ(copy.blocks().size(), (4 + chunksPerBlock - 1) / chunksPerBlock);
        EXPECT_EQ(ChunkedTextCopy::join(copy.chunks()), text);

        const auto handedOut = copy.chunks();
        const auto handedOutBlocks = copy.blocks();
        const std::u16string before = ChunkedTextCopy::join(handedOut);
        struct Case {
            Range range;
            std::size_t inserted;
        };
        const Case fixed[] = {
            {Range{0, 0}, 1},
            {Range{chunk, 0}, 3},
            {Range{chunk - 1, 2}, 0},
            {Range{chunk, chunk}, 5},
            {Range{0, 2 * chunk}, 0},
            {Range{0, 0}, std::size_t(5 * chunk)},
            {Range{100, 3 * chunk}, 2},
            // The whole text replaced by one unit more than twice chunkLength: split again.
            {Range{0, 1 << 30}, std::size_t(2 * chunk + 1)}};
        // The fixed seed makes a failing round number repeatable.
        std::mt19937 random(3);
        for (int round = 0; round < 400; ++round) {
            Range range;
            std::size_t inserted;
            if (round < int(std::size(fixed))) {
                range = fixed[round].range;
                inserted = fixed[round].inserted;
            } else {
                const auto size = std::int64_t(text.size());
                range.location = std::uniform_int_distribution<std::int64_t>(0, size)(random);
                // In the random rounds, one in five may remove up to three chunks' length; the
                // others remove at most 40 units.
                range.length = std::uniform_int_distribution<std::int64_t>(
                    0, std::min<std::int64_t>(size - range.location,
                                              round % 5 == 0 ? 3 * chunk : 40))(random);
                inserted = std::size_t(std::uniform_int_distribution<int>(0, 30)(random));
            }
            const std::u16string replacement = letters(inserted, std::size_t(round));
            // Turns the 1 << 30 of the last fixed case into the whole text. Only the length is
            // clipped, so a new fixed case needs a location inside the text that the cases before
            // it leave.
            range.length =
                std::min<std::int64_t>(range.length, std::int64_t(text.size()) - range.location);
            text.replace(std::size_t(range.location), std::size_t(range.length), replacement);
            copy.replace(range, replacement);
            ASSERT_EQ(copy.length(), std::int64_t(text.size())) << round;
            ASSERT_EQ(ChunkedTextCopy::join(copy.blocks()), text) << round;
            for (const auto& piece : copy.chunks()) {
                ASSERT_FALSE(piece->empty());
                ASSERT_LE(std::int64_t(piece->size()), 2 * chunk);
            }
            for (const auto& block : copy.blocks()) {
                ASSERT_FALSE(block->empty());
                ASSERT_LE(block->size(), chunksPerBlock);
            }
        }
        EXPECT_EQ(ChunkedTextCopy::join(handedOut), before);
        EXPECT_EQ(ChunkedTextCopy::join(handedOutBlocks), before);

        copy.replace(Range{0, copy.length()}, u"");
        EXPECT_TRUE(copy.chunks().empty());
        EXPECT_TRUE(copy.blocks().empty());
        // With no chunk left to edit, the insertion has to start a new chunk and a new block.
        copy.replace(Range{0, 0}, u"new");
        EXPECT_EQ(ChunkedTextCopy::join(copy.blocks()), u"new");
    }
}
