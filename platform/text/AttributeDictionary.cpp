/*
 * Implements a sorted, copy-on-write map that lives in one reference-counted block. Lookups are
 * binary searches over the entries. A change builds a complete new block in key order and then
 * swaps it in through adopt(), except that a sole owner replaces an existing value in place. Other
 * dictionaries sharing the old block keep seeing it unchanged, and a copy that throws while the
 * new block is filled leaves the dictionary as it was.
 */
#include "platform/text/AttributeDictionary.hpp"

#include <algorithm>
#include <memory>
#include <new>

namespace platform {

namespace {

using Entry = AttributeDictionary::Entry;

// The first entry whose key is not less than key, or last: the match if there is one, else the
// place to insert. An empty dictionary passes two nulls and gets null back.
const Entry* lowerBound(const Entry* first, const Entry* last, std::string_view key) {
    return std::lower_bound(first, last, key, [](const Entry& entry, std::string_view k) {
        return std::string_view(entry.first) < k;
    });
}

} // namespace

AttributeDictionary::AttributeDictionary(
    std::initializer_list<std::pair<std::string_view, AttributeValue>> entries) {
    // Going through set() lets the list come in any order: a later duplicate replaces an earlier
    // one, and an empty value removes its key.
    for (const auto& [key, value] : entries)
        set(key, value);
}

// The capacity is not recorded, so callers must add no more entries than they asked for.
AttributeDictionary::Storage* AttributeDictionary::allocate(std::size_t capacity) {
    void* memory = ::operator new(sizeof(Storage) + capacity * sizeof(Entry));
    return new (memory) Storage;
}

void AttributeDictionary::add(Storage* storage, const Entry& entry) {
    new (storage->entries() + storage->size) Entry(entry);
    // Counted only once constructed, so if the copy throws, destroy() does not touch the
    // unfinished entry.
    ++storage->size;
}

void AttributeDictionary::add(Storage* storage, Entry&& entry) {
    new (storage->entries() + storage->size) Entry(std::move(entry));
    ++storage->size;
}

void AttributeDictionary::destroy(Storage* storage) noexcept {
    std::destroy_n(storage->entries(), storage->size);
    storage->~Storage();
    ::operator delete(storage);
}

void AttributeDictionary::adopt(Storage* storage) noexcept {
    release();
    // Removing the last entry leads here with a block of size 0. It becomes null, since empty()
    // tests only the pointer.
    if (storage && storage->size == 0) {
        destroy(storage);
        storage = nullptr;
    }
    storage_ = storage;
}

const AttributeValue* AttributeDictionary::find(std::string_view key) const {
    const Entry* it = lowerBound(begin(), end(), key);
    if (it == end() || it->first != key)
        return nullptr;
    return &it->second;
}

AttributeValue AttributeDictionary::get(std::string_view key) const {
    const AttributeValue* value = find(key);
    return value ? *value : AttributeValue();
}

void AttributeDictionary::set(std::string_view key, AttributeValue value) {
    if (!value.hasValue()) {
        remove(key);
        return;
    }
    const Entry* at = lowerBound(begin(), end(), key);
    const bool replaces = at != end() && at->first == key;
    // The acquire load pairs with the release in other owners' release(), so their reads of the
    // block are finished before it is written.
    if (replaces && storage_->references.load(std::memory_order_acquire) == 1) {
        // Sole owner: the block is ours to change.
        const_cast<Entry*>(at)->second = std::move(value);
        return;
    }
    // Copied once into a block of the new size.
    Storage* storage = allocate(size() + (replaces ? 0 : 1));
    try {
        for (const Entry* entry = begin(); entry != at; ++entry)
            add(storage, *entry);
        // The key is copied before adopt() lets go of the old block, so it may be a view into this
        // dictionary's own entries.
        add(storage, Entry(std::string(key), std::move(value)));
        for (const Entry* entry = replaces ? at + 1 : at; entry != end(); ++entry)
            add(storage, *entry);
    } catch (...) {
        destroy(storage);
        throw;
    }
    adopt(storage);
}

void AttributeDictionary::remove(std::string_view key) {
    const Entry* at = lowerBound(begin(), end(), key);
    if (at == end() || at->first != key)
        return;
    Storage* storage = allocate(size() - 1);
    try {
        for (const Entry* entry = begin(); entry != end(); ++entry)
            if (entry != at)
                add(storage, *entry);
    } catch (...) {
        destroy(storage);
        throw;
    }
    adopt(storage);
}

void AttributeDictionary::merge(const AttributeDictionary& other) {
    if (other.empty())
        return;
    if (empty()) {
        *this = other;
        return;
    }
    // Both are sorted: one pass, other's value winning under a key both have.
    Storage* storage = allocate(size() + other.size());
    try {
        const Entry* mine = begin();
        const Entry* theirs = other.begin();
        // Merging {b: 3, c: 4} into {a: 1, c: 2} adds a: 1, b: 3 and c: 4; the old c is skipped,
        // leaving one of the four places unused.
        while (mine != end() || theirs != other.end()) {
            if (theirs == other.end() || (mine != end() && mine->first < theirs->first)) {
                add(storage, *mine++);
            } else {
                if (mine != end() && mine->first == theirs->first)
                    ++mine;
                add(storage, *theirs++);
            }
        }
    } catch (...) {
        destroy(storage);
        throw;
    }
    adopt(storage);
}

// The copy shares the block, so set() finds a second owner and builds a new one, leaving this
// dictionary alone.
AttributeDictionary AttributeDictionary::with(std::string_view key, AttributeValue value) const {
    AttributeDictionary copy = *this;
    copy.set(key, std::move(value));
    return copy;
}

AttributeDictionary AttributeDictionary::without(std::string_view key) const {
    AttributeDictionary copy = *this;
    copy.remove(key);
    return copy;
}

AttributeDictionary AttributeDictionary::merged(const AttributeDictionary& other) const {
    AttributeDictionary copy = *this;
    copy.merge(other);
    return copy;
}

bool operator==(const AttributeDictionary& a, const AttributeDictionary& b) {
    if (a.isIdenticalTo(b))
        return true;
    if (a.size() != b.size())
        return false;
    // Both are sorted by key, so equal dictionaries match entry by entry.
    return std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
        return x.first == y.first && x.second == y.second;
    });
}

} // namespace platform
