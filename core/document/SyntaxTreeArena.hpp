#pragma once
// The memory a syntax tree lives in: an arena of blocks that never move, taken from and given
// back to a pool shared by every tree in the process.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace quillmere {

// Arena blocks of every tree in the process, free for reuse. Trees are built and freed on any
// thread, so the pool is locked.
//
// Freed blocks are kept for the next parse: a document is typically parsed again on every pause
// in typing, and fresh memory costs a page fault per page. The pool holds up to `floor` bytes,
// or the arena of the largest tree freed so far when that is more (one more tree of the largest
// document open, never more), up to `ceiling`.
class SyntaxTreeBlockPool {
public:
    SyntaxTreeBlockPool(std::size_t floor, std::size_t ceiling);
    ~SyntaxTreeBlockPool();
    SyntaxTreeBlockPool(const SyntaxTreeBlockPool&) = delete;
    SyntaxTreeBlockPool& operator=(const SyntaxTreeBlockPool&) = delete;

    // The pool every tree uses; never destroyed: trees may outlive statics.
    static SyntaxTreeBlockPool& shared();

    // A block of at least `size` bytes (its real size is written back).
    std::byte* take(std::size_t& size);
    // Keeps the block for reuse, or frees it when the pool is full.
    void give(std::byte* data, std::size_t size);
    // Lets the pool keep a tree of this many bytes (never beyond the ceiling).
    void admitTreeSize(std::size_t bytes);

    // Frees every kept block (the limit stays); answers the bytes freed. For a process that
    // will not parse again for a while.
    std::size_t releaseFree();

    std::size_t limit() const;
    std::size_t pooledBytes() const;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<std::byte*, std::size_t>> free_;
    std::size_t pooledBytes_ = 0;
    std::size_t limit_;
    const std::size_t ceiling_;
};

// Raw storage for nodes, child lists and strings; blocks never move once allocated, and all go
// back to the pool at once when the arena is destroyed.
class SyntaxTreeArena {
public:
    explicit SyntaxTreeArena(SyntaxTreeBlockPool& pool = SyntaxTreeBlockPool::shared())
        : pool_(pool) {}
    ~SyntaxTreeArena();
    SyntaxTreeArena(const SyntaxTreeArena&) = delete;
    SyntaxTreeArena& operator=(const SyntaxTreeArena&) = delete;

    // `alignment` must be a power of two. The fast path is inline: it runs several times per
    // node.
    void* allocate(std::size_t bytes, std::size_t alignment) {
        const auto misalignment = reinterpret_cast<std::uintptr_t>(cursor_) % alignment;
        const std::size_t padding = misalignment ? alignment - misalignment : 0;
        if (cursor_ == nullptr || padding + bytes > remaining_)
            return allocateInNewBlock(bytes, alignment);
        std::byte* result = cursor_ + padding;
        cursor_ = result + bytes;
        remaining_ -= padding + bytes;
        return result;
    }

    // Bytes of all the blocks taken so far.
    std::size_t reservedBytes() const;
    std::size_t blockCount() const { return blocks_.size(); }

private:
    void* allocateInNewBlock(std::size_t bytes, std::size_t alignment);

    struct Block {
        std::byte* data;
        std::size_t size; // bytes
    };
    SyntaxTreeBlockPool& pool_;
    std::vector<Block> blocks_;   // from the pool, returned to it on destruction
    std::byte* cursor_ = nullptr; // next free byte of the last block
    std::size_t remaining_ = 0;   // free bytes after cursor_ in the last block
};

} // namespace quillmere
