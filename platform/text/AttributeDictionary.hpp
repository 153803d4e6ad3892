#pragma once

#include "platform/text/AttributeValue.hpp"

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
// with its reference count: a text makes and frees many dictionaries. Two dictionaries are
// equal when they hold the same keys with equal values.
class AttributeDictionary {
public:
    using Entry = std::pair<std::string, AttributeValue>;

    AttributeDictionary() = default;
    AttributeDictionary(std::initializer_list<std::pair<std::string_view, AttributeValue>> entries);

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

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

    const Entry* begin() const { return entries_.get(); }
    const Entry* end() const { return entries_.get() + size_; }

    // Whether both share one entry list: a cheap test that implies equality.
    bool isIdenticalTo(const AttributeDictionary& other) const {
        return entries_ == other.entries_ || (empty() && other.empty());
    }

    friend bool operator==(const AttributeDictionary& a, const AttributeDictionary& b);

private:
    // A new array of count entries, default-constructed, for a changed dictionary.
    static std::shared_ptr<Entry[]> makeEntries(std::size_t count);
    void adopt(std::shared_ptr<Entry[]> entries, std::size_t count);

    std::shared_ptr<const Entry[]> entries_; // sorted by key, no empty values; null when empty
    std::size_t size_ = 0;                   // entries in entries_
};

} // namespace platform
