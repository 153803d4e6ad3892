#pragma once
// One shared entry block for each distinct attribute dictionary that a producer of many runs
// writes into a text.

#include "platform/text/AttributeDictionary.hpp"

#include <cstddef>
#include <unordered_map>

namespace platform {

// Hands back, for a dictionary, the first equal one it was given: a styler or renderer that
// builds each run's dictionary afresh (a colour here, a font there) makes as many entry blocks
// as runs, and a long text holds a million runs but a few hundred distinct dictionaries. Text
// that stores the interned dictionaries costs one pointer per run instead of a block per run.
//
// Equal dictionaries always come back as the one kept; a dictionary whose values the hash does
// not look into (an attachment, a text block) is kept under its keys and types and found by
// comparison. Beyond `capacity` kept dictionaries it starts afresh: what was handed out stays
// valid, only later runs share with newer ones. Not thread-safe.
class AttributeDictionaryInterner {
public:
    explicit AttributeDictionaryInterner(std::size_t capacity = 4096) : capacity_(capacity) {}

    // The kept dictionary equal to `attributes` (kept now when there is none); valid until
    // clear() or the call that finds the interner full.
    const AttributeDictionary& intern(const AttributeDictionary& attributes);
    // Dictionaries kept.
    std::size_t size() const { return size_; }
    void clear();

private:
    // Equal dictionaries hash alike: keys, value types and the values of the common types.
    static std::size_t hash(const AttributeDictionary& attributes);

    // The kept dictionary equal to `attributes`, kept now when there is none.
    const AttributeDictionary& find(const AttributeDictionary& attributes);

    // By hash; a node-based map, so that what intern() handed out stays where it is.
    std::unordered_multimap<std::size_t, AttributeDictionary> kept_;
    std::size_t size_ = 0;       // dictionaries in kept_
    const std::size_t capacity_; // most dictionaries kept before starting afresh
    // The last dictionary asked for and the kept one it got (null: none since the last clear).
    AttributeDictionary lastGiven_;
    const AttributeDictionary* last_ = nullptr;
};

} // namespace platform
