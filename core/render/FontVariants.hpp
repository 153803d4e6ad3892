#pragma once

#include "platform/graphics/Font.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace quillmere {

// Turns fonts into their bold, italic or bold-italic variants and remembers each answer. Each
// owner (a rendering run, an editor styler) keeps its own and uses it from one thread.
struct FontVariants {
    struct Key {
        std::string name;     // the base font's PostScript name
        double size;          // the base font's point size; +0 and -0 are one key
        std::uint32_t traits; // symbolic traits of the variant: base traits | added

        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };

    // Variants made so far; a variant the font family cannot make is stored as its base font,
    // so it is not tried again. Never evicted.
    std::unordered_map<Key, platform::Font, KeyHash> cache;

    // The base font with the trait bits added (italic 1, bold 2): the base font itself when it
    // already has them all, else the cached or newly made variant, or the base font when the
    // family has no such face.
    platform::Font font(const platform::Font& base, platform::SymbolicTraits adding);
};

} // namespace quillmere
