#pragma once

#include <bit>
#include <cstdint>

namespace platform {

// Streaming 64-bit hasher. Items are appended as the little-endian bytes of the width their
// call names, so the same items in the same order and widths always give the same value, and
// items of different widths never collide by concatenation. The words of the stream go through
// a multiply-rotate mix and the result through a full avalanche finaliser, so every input bit
// moves every output bit. Values are stable within and across runs (the seed is fixed unless
// given), but nothing may store them: the function may change.
class Hasher {
public:
    explicit Hasher(std::uint64_t seed = 0x9e3779b97f4a7c15ull) : state_(seed) {}

    void combineByte(std::uint8_t value) { append(value, 8); }
    // A machine-word integer: all 64 bits.
    void combineWord(std::int64_t value) { append(static_cast<std::uint64_t>(value), 64); }
    // A byte followed by a 16-bit unit, in one step: the same stream as the two calls.
    void combineByteAndUInt16(std::uint8_t first, std::uint16_t second) {
        append(static_cast<std::uint64_t>(first) | static_cast<std::uint64_t>(second) << 8, 24);
    }

    // The hash of everything combined so far; the hasher may go on being fed.
    std::uint64_t finalize() const {
        std::uint64_t state = state_;
        if (bufferedBits_ > 0)
            state = mixed(state, buffer_);
        state ^= byteCount_;
        state ^= state >> 33;
        state *= 0xff51afd7ed558ccdull;
        state ^= state >> 33;
        state *= 0xc4ceb9fe1a85ec53ull;
        state ^= state >> 33;
        return state;
    }

private:
    static std::uint64_t mixed(std::uint64_t state, std::uint64_t word) {
        word *= 0x87c37b91114253d5ull;
        word = std::rotl(word, 31);
        word *= 0x4cf5ad432745937full;
        state ^= word;
        return std::rotl(state, 27) * 5 + 0x52dce729;
    }

    // Appends the low `width` bits of value (width a multiple of 8, at most 64; the bits above
    // width are zero).
    void append(std::uint64_t value, unsigned width) {
        byteCount_ += width / 8;
        buffer_ |= value << bufferedBits_;
        if (bufferedBits_ + width < 64) {
            bufferedBits_ += width;
            return;
        }
        state_ = mixed(state_, buffer_);
        const unsigned taken = 64 - bufferedBits_;
        buffer_ = taken < 64 ? value >> taken : 0;
        bufferedBits_ = bufferedBits_ + width - 64;
    }

    std::uint64_t state_;
    std::uint64_t buffer_ = 0;    // bytes not yet mixed, first byte lowest
    unsigned bufferedBits_ = 0;   // bits held in buffer_, always below 64
    std::uint64_t byteCount_ = 0; // bytes combined in all
};

} // namespace platform
