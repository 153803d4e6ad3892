#pragma once

#include "platform/text/AttributeValue.hpp"

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// Attribute keys are strings. These are the keys the text system itself reads; any other string
// is a custom key whose value the text system carries along untouched.
namespace AttributeName {
inline constexpr std::string_view font = "font";                       // Font
inline constexpr std::string_view foregroundColor = "foregroundColor"; // Color
inline constexpr std::string_view backgroundColor = "backgroundColor"; // Color
inline constexpr std::string_view paragraphStyle = "paragraphStyle"; // shared const ParagraphStyle
inline constexpr std::string_view link = "link";                     // URL
inline constexpr std::string_view attachment = "attachment"; // std::shared_ptr<TextAttachment>
inline constexpr std::string_view strikethroughStyle = "strikethroughStyle"; // integer; 1: single
inline constexpr std::string_view underlineStyle = "underlineStyle";         // integer; 1: single
} // namespace AttributeName

// The attributes of a run of text: a map from key to value, kept sorted by key. A dictionary is
// a value; copies share one immutable entry array (copy on write), so the runs of a long text
// that carry the same attributes cost one pointer each. The array is allocated in one piece
// with its reference count and size, and a dictionary is that one pointer: a text makes, copies
// and frees many dictionaries, and its runs hold one each. Two dictionaries are equal when they
// hold the same keys with equal values.
class AttributeDictionary {
public:
    using Entry = std::pair<std::string, AttributeValue>;

    AttributeDictionary() = default;
    AttributeDictionary(std::initializer_list<std::pair<std::string_view, AttributeValue>> entries);
    AttributeDictionary(const AttributeDictionary& other) noexcept : storage_(other.storage_) {
        retain();
    }
    AttributeDictionary(AttributeDictionary&& other) noexcept
        : storage_(std::exchange(other.storage_, nullptr)) {}
    AttributeDictionary& operator=(const AttributeDictionary& other) noexcept {
        AttributeDictionary(other).swap(*this);
        return *this;
    }
    AttributeDictionary& operator=(AttributeDictionary&& other) noexcept {
        AttributeDictionary(std::move(other)).swap(*this);
        return *this;
    }
    ~AttributeDictionary() { release(); }
    void swap(AttributeDictionary& other) noexcept { std::swap(storage_, other.storage_); }

    bool empty() const { return storage_ == nullptr; }
    std::size_t size() const { return storage_ ? storage_->size : 0; }

    // The value under key, or an empty value.
    AttributeValue get(std::string_view key) const;
    const AttributeValue* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Typed read: the value under key when it holds a T, else nullptr.
    template <class T> const T* get(std::string_view key) const {
        const AttributeValue* value = find(key);
        return value ? value->get<T>() : nullptr;
    }

    // Changes (copy on write). Setting an empty value removes the key.
    void set(std::string_view key, AttributeValue value);
    void remove(std::string_view key);
    // Takes every entry of other, replacing values under keys both have.
    void merge(const AttributeDictionary& other);

    // The same changes on a copy.
    AttributeDictionary with(std::string_view key, AttributeValue value) const;
    AttributeDictionary without(std::string_view key) const;
    AttributeDictionary merged(const AttributeDictionary& other) const;

    const Entry* begin() const { return storage_ ? storage_->entries() : nullptr; }
    const Entry* end() const { return storage_ ? storage_->entries() + storage_->size : nullptr; }

    // Whether both share one entry list: a cheap test that implies equality.
    bool isIdenticalTo(const AttributeDictionary& other) const {
        return storage_ == other.storage_;
    }

    friend bool operator==(const AttributeDictionary& a, const AttributeDictionary& b);

private:
    // The shared block: the reference count, the number of entries and the entries after them.
    struct Storage {
        std::atomic<std::size_t> references{1};
        std::size_t size = 0; // entries constructed so far
        Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
        const Entry* entries() const { return reinterpret_cast<const Entry*>(this + 1); }
    };
    static_assert(sizeof(Storage) % alignof(Entry) == 0);

    // A new block with room for capacity entries and none constructed; the entries are added
    // with add(), in key order.
    static Storage* allocate(std::size_t capacity);
    static void add(Storage* storage, const Entry& entry);
    static void add(Storage* storage, Entry&& entry);
    static void destroy(Storage* storage) noexcept;
    // Takes over storage (with at least one entry, or null) in place of the current block.
    void adopt(Storage* storage) noexcept;
    void retain() const noexcept {
        if (storage_)
            storage_->references.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept {
        if (storage_ && storage_->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy(storage_);
        storage_ = nullptr;
    }

    Storage* storage_ = nullptr; // sorted by key, no empty values; null when empty
};

} // namespace platform
