#include "core/document/SyntaxTreeArena.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using quillmere::SyntaxTreeArena;
using quillmere::SyntaxTreeBlockPool;

namespace {
constexpr std::size_t MB = 1024 * 1024;
}

// Allocations are aligned, never overlap and never move, across blocks and for one larger
// than any block.
TEST(SyntaxTreeArena, AllocationsAreAlignedAndKeepTheirBytes) {
    SyntaxTreeBlockPool pool(0, 0);
    SyntaxTreeArena arena(pool);
    struct Piece {
        unsigned char* data;
        std::size_t size;
    };
    std::vector<Piece> pieces;
    const std::size_t sizes[] = {1, 3, 24, 1000, 70000, 7, 5 * MB, 16};
    const std::size_t alignments[] = {1, 2, 4, 8, 16, 64};
    for (int round = 0; round < 40; ++round) {
        const std::size_t size = sizes[round % std::size(sizes)];
        const std::size_t alignment = alignments[round % std::size(alignments)];
        auto* data = static_cast<unsigned char*>(arena.allocate(size, alignment));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(data) % alignment, 0u);
        std::memset(data, round, size);
        pieces.push_back({data, size});
    }
    EXPECT_GT(arena.blockCount(), 1u);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto expected = static_cast<unsigned char>(i);
        EXPECT_EQ(pieces[i].data[0], expected) << i;
        EXPECT_EQ(pieces[i].data[pieces[i].size - 1], expected) << i;
    }
}

// The blocks of a destroyed arena wait in the pool, and the next arena takes them again.
TEST(SyntaxTreeArena, DestroyedArenaGivesItsBlocksToThePool) {
    SyntaxTreeBlockPool pool(64 * MB, 64 * MB);
    void* first = nullptr;
    std::size_t reserved = 0;
    {
        SyntaxTreeArena arena(pool);
        first = arena.allocate(100, 8);
        reserved = arena.reservedBytes();
    }
    EXPECT_EQ(pool.pooledBytes(), reserved);
    SyntaxTreeArena again(pool);
    EXPECT_EQ(again.allocate(100, 8), first);
    EXPECT_EQ(pool.pooledBytes(), 0u);
}

// The pool keeps up to its floor, or the largest tree admitted when that is more, never more
// than its ceiling; a block beyond the limit is freed.
TEST(SyntaxTreeBlockPool, LimitRisesWithTheLargestTreeUpToTheCeiling) {
    SyntaxTreeBlockPool pool(1 * MB, 4 * MB);
    EXPECT_EQ(pool.limit(), 1 * MB);
    pool.admitTreeSize(MB / 2);
    EXPECT_EQ(pool.limit(), 1 * MB);
    pool.admitTreeSize(3 * MB);
    EXPECT_EQ(pool.limit(), 3 * MB);
    pool.admitTreeSize(100 * MB);
    EXPECT_EQ(pool.limit(), 4 * MB);

    std::size_t size = 3 * MB;
    std::byte* kept = pool.take(size);
    std::size_t more = 2 * MB;
    std::byte* extra = pool.take(more);
    pool.give(kept, size);
    pool.give(extra, more); // 5 MB would pass the ceiling: freed
    EXPECT_EQ(pool.pooledBytes(), 3 * MB);
    std::size_t smaller = 1 * MB;
    EXPECT_EQ(pool.take(smaller), kept);
    EXPECT_EQ(smaller, 3 * MB);
    pool.give(kept, smaller);
}

// The shared pool keeps the tree of a document larger than its floor allows.
TEST(SyntaxTreeBlockPool, SharedPoolCeilingIsAboveItsFloor) {
    SyntaxTreeBlockPool& shared = SyntaxTreeBlockPool::shared();
    const std::size_t floor = shared.limit();
    shared.admitTreeSize(SIZE_MAX);
    const std::size_t ceiling = shared.limit();
    EXPECT_GT(ceiling, floor);
    EXPECT_LT(ceiling, 100 * MB); // a 10 MB document's tree is not worth holding
}

// Released, the kept blocks are freed; the limit stays, so the next tree's blocks are kept again.
TEST(SyntaxTreeBlockPool, ReleasingFreesTheKeptBlocksAndKeepsTheLimit) {
    SyntaxTreeBlockPool pool(8 * MB, 64 * MB);
    {
        SyntaxTreeArena arena(pool);
        arena.allocate(20 * MB, 8);
    }
    const std::size_t kept = pool.pooledBytes();
    ASSERT_GT(kept, 8 * MB);
    EXPECT_EQ(pool.releaseFree(), kept);
    EXPECT_EQ(pool.pooledBytes(), 0u);
    EXPECT_EQ(pool.releaseFree(), 0u);
    {
        SyntaxTreeArena arena(pool);
        arena.allocate(20 * MB, 8);
    }
    EXPECT_EQ(pool.pooledBytes(), kept);
}
