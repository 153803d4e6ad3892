/*
 * Keeps paragraph layouts by id in a map, beside a list of the ids in order of use. An entry holds
 * its place in that list, so a lookup can move its id to the front without a search. Trimming
 * takes ids from the back.
 */
#include "platform/text/LayoutCache.hpp"

namespace platform {

ParagraphLayout* LayoutCache::find(std::uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end())
        return nullptr;
    // Splicing relinks the node, so the stored iterator stays valid.
    uses_.splice(uses_.begin(), uses_, it->second.use);
    return it->second.layout.get();
}

// Erasing first keeps a replaced id from leaving a second list node and its cost in bytes_.
ParagraphLayout* LayoutCache::insert(std::uint64_t id, std::unique_ptr<ParagraphLayout> layout) {
    erase(id);
    uses_.push_front(id);
    Entry& entry = entries_[id];
    entry.cost = layout->memoryCost();
    entry.layout = std::move(layout);
    entry.use = uses_.begin();
    bytes_ += entry.cost;
    ParagraphLayout* result = entry.layout.get();
    trim();
    return result;
}

void LayoutCache::erase(std::uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    bytes_ -= it->second.cost;
    uses_.erase(it->second.use);
    entries_.erase(it);
}

void LayoutCache::clear() {
    entries_.clear();
    uses_.clear();
    bytes_ = 0;
}

void LayoutCache::setBudget(std::size_t bytes) {
    budget_ = bytes;
    trim();
}

void LayoutCache::trim() {
    // The most recent layout always stays, however large: it is the one being used.
    while (bytes_ > budget_ && uses_.size() > 1)
        erase(uses_.back());
}

} // namespace platform
