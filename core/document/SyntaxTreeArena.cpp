#include "core/document/SyntaxTreeArena.hpp"

#include <algorithm>

namespace quillmere {

namespace {

// Blocks double from the first size to the largest, so that a big document needs few of them.
constexpr std::size_t firstBlockSize = 64 * 1024;
constexpr std::size_t largestBlockSize = 4 * 1024 * 1024;
// A tree takes about ten times its document's bytes: the floor keeps the tree of a document
// of a few megabytes without asking.
constexpr std::size_t pooledBytesFloor = 32 * 1024 * 1024;
// The ceiling keeps the tree of a document up to about 6 MB. The tree of a 10 MB document takes
// over 100 MB, which a reading view that never parses again would hold for nothing, and against
// a parse of that size the page faults of fresh memory cost little.
constexpr std::size_t pooledBytesCeiling = 64 * 1024 * 1024;

} // namespace

SyntaxTreeBlockPool::SyntaxTreeBlockPool(std::size_t floor, std::size_t ceiling)
    : limit_(std::min(floor, ceiling)), ceiling_(ceiling) {}

SyntaxTreeBlockPool::~SyntaxTreeBlockPool() {
    for (const auto& block : free_)
        delete[] block.first;
}

SyntaxTreeBlockPool& SyntaxTreeBlockPool::shared() {
    static SyntaxTreeBlockPool* const pool =
        new SyntaxTreeBlockPool(pooledBytesFloor, pooledBytesCeiling);
    return *pool;
}

std::byte* SyntaxTreeBlockPool::take(std::size_t& size) {
    {
        std::lock_guard guard(lock_);
        for (auto block = free_.begin(); block != free_.end(); ++block) {
            if (block->second >= size) {
                std::byte* data = block->first;
                size = block->second;
                pooledBytes_ -= size;
                free_.erase(block);
                return data;
            }
        }
    }
    return new std::byte[size];
}

void SyntaxTreeBlockPool::give(std::byte* data, std::size_t size) {
    {
        std::lock_guard guard(lock_);
        if (pooledBytes_ + size <= limit_) {
            free_.emplace_back(data, size);
            pooledBytes_ += size;
            return;
        }
    }
    delete[] data;
}

void SyntaxTreeBlockPool::admitTreeSize(std::size_t bytes) {
    std::lock_guard guard(lock_);
    limit_ = std::max(limit_, std::min(bytes, ceiling_));
}

std::size_t SyntaxTreeBlockPool::releaseFree() {
    std::vector<std::pair<std::byte*, std::size_t>> spent;
    {
        std::lock_guard guard(lock_);
        spent.swap(free_);
        pooledBytes_ = 0;
    }
    std::size_t bytes = 0;
    for (const auto& [data, size] : spent) {
        delete[] data;
        bytes += size;
    }
    return bytes;
}

std::size_t SyntaxTreeBlockPool::limit() const {
    std::lock_guard guard(lock_);
    return limit_;
}

std::size_t SyntaxTreeBlockPool::pooledBytes() const {
    std::lock_guard guard(lock_);
    return pooledBytes_;
}

SyntaxTreeArena::~SyntaxTreeArena() {
    pool_.admitTreeSize(reservedBytes());
    for (const Block& block : blocks_)
        pool_.give(block.data, block.size);
}

std::size_t SyntaxTreeArena::reservedBytes() const {
    std::size_t total = 0;
    for (const Block& block : blocks_)
        total += block.size;
    return total;
}

void* SyntaxTreeArena::allocateInNewBlock(std::size_t bytes, std::size_t alignment) {
    const std::size_t grown =
        blocks_.empty() ? firstBlockSize : std::min(largestBlockSize, 2 * blocks_.back().size);
    std::size_t size = std::max(grown, bytes + alignment);
    std::byte* data = pool_.take(size);
    blocks_.push_back({data, size});
    cursor_ = data;
    remaining_ = size;
    return allocate(bytes, alignment); // fits: the block has room for any padding
}

} // namespace quillmere
