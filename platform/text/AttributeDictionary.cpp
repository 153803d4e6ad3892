#include "platform/text/AttributeDictionary.hpp"

#include <algorithm>

namespace platform {

namespace {

const std::vector<AttributeDictionary::Entry>& noEntries() {
    static const std::vector<AttributeDictionary::Entry> entries;
    return entries;
}

template <class Entries> auto lowerBound(Entries& entries, std::string_view key) {
    return std::lower_bound(entries.begin(), entries.end(), key,
                            [](const AttributeDictionary::Entry& entry, std::string_view k) {
                                return std::string_view(entry.first) < k;
                            });
}

} // namespace

AttributeDictionary::AttributeDictionary(
    std::initializer_list<std::pair<std::string_view, AttributeValue>> entries) {
    for (const auto& [key, value] : entries)
        set(key, value);
}

const AttributeValue* AttributeDictionary::find(std::string_view key) const {
    if (!entries_)
        return nullptr;
    auto it = lowerBound(*entries_, key);
    if (it == entries_->end() || it->first != key)
        return nullptr;
    return &it->second;
}

AttributeValue AttributeDictionary::get(std::string_view key) const {
    const AttributeValue* value = find(key);
    return value ? *value : AttributeValue();
}

std::vector<AttributeDictionary::Entry>& AttributeDictionary::mutableEntries(std::size_t room) {
    if (!entries_ || entries_.use_count() > 1) {
        // Sized for the entries to be added, so that adding them to a copy (the common change:
        // one more key on a shared dictionary) allocates the list once, not twice.
        auto copy = std::make_shared<std::vector<Entry>>();
        copy->reserve(size() + room);
        copy->assign(begin(), end());
        entries_ = std::move(copy);
    }
    // Sole owner: the list is ours to change although it is shared as const.
    return const_cast<std::vector<Entry>&>(*entries_);
}

void AttributeDictionary::set(std::string_view key, AttributeValue value) {
    if (!value.hasValue()) {
        remove(key);
        return;
    }
    std::vector<Entry>& entries = mutableEntries(contains(key) ? 0 : 1);
    auto it = lowerBound(entries, key);
    if (it != entries.end() && it->first == key)
        it->second = std::move(value);
    else
        entries.insert(it, Entry(std::string(key), std::move(value)));
}

void AttributeDictionary::remove(std::string_view key) {
    if (!find(key))
        return;
    std::vector<Entry>& entries = mutableEntries(0);
    entries.erase(lowerBound(entries, key));
    if (entries.empty())
        entries_.reset();
}

void AttributeDictionary::merge(const AttributeDictionary& other) {
    if (other.empty())
        return;
    if (empty()) {
        entries_ = other.entries_;
        return;
    }
    for (const Entry& entry : other)
        set(entry.first, entry.second);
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

std::vector<AttributeDictionary::Entry>::const_iterator AttributeDictionary::begin() const {
    return entries_ ? entries_->begin() : noEntries().begin();
}

std::vector<AttributeDictionary::Entry>::const_iterator AttributeDictionary::end() const {
    return entries_ ? entries_->end() : noEntries().end();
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
