/*
 * Finds equal attribute dictionaries by hash and hands out one kept copy of each. intern() answers
 * an empty dictionary or a repeat of the last one without hashing and leaves the rest to find(),
 * which compares the candidates under the hash and keeps a copy when none is equal. The hash may
 * be coarse, since the comparison decides, but it must not differ for equal dictionaries.
 */
#include "platform/text/AttributeDictionaryInterner.hpp"

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

namespace {

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

// Equal values hash alike; values of other types hash by their type alone.
std::size_t valueHash(const AttributeValue& value) {
    std::size_t seed = value.type().hash_code();
    if (const auto* integer = value.get<std::int64_t>())
        combine(seed, std::hash<std::int64_t>()(*integer));
    else if (const auto* real = value.get<double>())
        combine(seed, std::hash<double>()(*real));
    else if (const auto* color = value.get<Color>()) {
        // A dynamic colour equals only its copies, which share its name.
        if (color->isDynamic()) {
            combine(seed, std::hash<std::string>()(color->name()));
        } else {
            const auto rgba = color->components();
            for (double component : {rgba.red, rgba.green, rgba.blue, rgba.alpha})
                combine(seed, std::hash<double>()(component));
        }
    } else if (const auto* font = value.get<Font>()) {
        // Size alone: two different 12-point fonts collide here and are told apart by the
        // comparison in find().
        combine(seed, std::hash<double>()(font->pointSize()));
    } else if (const auto* text = value.get<std::string>()) {
        combine(seed, std::hash<std::string>()(*text));
    }
    return seed;
}

} // namespace

std::size_t AttributeDictionaryInterner::hash(const AttributeDictionary& attributes) {
    std::size_t seed = attributes.size();
    for (const auto& [key, value] : attributes) {
        // The mixing depends on order, so equal dictionaries must list their entries in the same
        // order to hash alike.
        combine(seed, std::hash<std::string_view>()(key));
        combine(seed, valueHash(value));
    }
    return seed;
}

const AttributeDictionary&
AttributeDictionaryInterner::intern(const AttributeDictionary& attributes) {
    // The caller's own object comes back, so this result lives only as long as the argument.
    if (attributes.empty())
        return attributes;
    // Neighbouring runs often carry the very same dictionary.
    if (last_ && attributes.isIdenticalTo(lastGiven_))
        return *last_;
    lastGiven_ = attributes;
    last_ = &find(attributes);
    return *last_;
}

const AttributeDictionary&
AttributeDictionaryInterner::find(const AttributeDictionary& attributes) {
    // Tested before the lookup, so a full interner starts over even for a dictionary it already
    // keeps.
    if (size_ >= capacity_)
        clear();
    const std::size_t key = hash(attributes);
    auto [first, last] = kept_.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second == attributes)
            return it->second;
    ++size_;
    return kept_.emplace(key, attributes)->second;
}

void AttributeDictionaryInterner::clear() {
    // last_ points into kept_, so it must not outlive the entries.
    last_ = nullptr;
    lastGiven_ = AttributeDictionary();
    kept_.clear();
    size_ = 0;
}

} // namespace platform
