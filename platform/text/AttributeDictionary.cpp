#include "platform/text/AttributeDictionary.hpp"

#include <algorithm>

namespace platform {

namespace {

using Entry = AttributeDictionary::Entry;

const Entry* lowerBound(const Entry* first, const Entry* last, std::string_view key) {
    return std::lower_bound(first, last, key, [](const Entry& entry, std::string_view k) {
        return std::string_view(entry.first) < k;
    });
}

} // namespace

AttributeDictionary::AttributeDictionary(
    std::initializer_list<std::pair<std::string_view, AttributeValue>> entries) {
    for (const auto& [key, value] : entries)
        set(key, value);
}

std::shared_ptr<Entry[]> AttributeDictionary::makeEntries(std::size_t count) {
    return std::make_shared<Entry[]>(count);
}

void AttributeDictionary::adopt(std::shared_ptr<Entry[]> entries, std::size_t count) {
    size_ = count;
    entries_ = count > 0 ? std::move(entries) : nullptr;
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
    const auto index = static_cast<std::size_t>(at - begin());
    if (at != end() && at->first == key) {
        if (entries_.use_count() == 1) {
            // Sole owner: the array is ours to change although it is shared as const.
            const_cast<Entry*>(at)->second = std::move(value);
            return;
        }
        auto entries = makeEntries(size_);
        std::copy(begin(), end(), entries.get());
        entries[index].second = std::move(value);
        adopt(std::move(entries), size_);
        return;
    }
    // One more entry: copied once into an array of the new size.
    auto entries = makeEntries(size_ + 1);
    std::copy(begin(), at, entries.get());
    entries[index] = Entry(std::string(key), std::move(value));
    std::copy(at, end(), entries.get() + index + 1);
    adopt(std::move(entries), size_ + 1);
}

void AttributeDictionary::remove(std::string_view key) {
    const Entry* at = lowerBound(begin(), end(), key);
    if (at == end() || at->first != key)
        return;
    auto entries = makeEntries(size_ - 1);
    std::copy(at + 1, end(), std::copy(begin(), at, entries.get()));
    adopt(std::move(entries), size_ - 1);
}

void AttributeDictionary::merge(const AttributeDictionary& other) {
    if (other.empty())
        return;
    if (empty()) {
        *this = other;
        return;
    }
    // Both are sorted: one pass, other's value winning under a key both have.
    auto entries = makeEntries(size_ + other.size_);
    Entry* out = entries.get();
    const Entry* mine = begin();
    const Entry* theirs = other.begin();
    while (mine != end() || theirs != other.end()) {
        if (theirs == other.end() || (mine != end() && mine->first < theirs->first)) {
            *out++ = *mine++;
        } else {
            if (mine != end() && mine->first == theirs->first)
                ++mine;
            *out++ = *theirs++;
        }
    }
    adopt(std::move(entries), static_cast<std::size_t>(out - entries.get()));
}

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
    return std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
        return x.first == y.first && x.second == y.second;
    });
}

} // namespace platform
