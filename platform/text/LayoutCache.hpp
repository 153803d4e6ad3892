#pragma once
// The Pango layouts of laid-out paragraphs that were drawn or hit-tested lately.

#include "platform/text/ParagraphLayout.hpp"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

namespace platform {

// The Pango layouts of recently used paragraphs, dropped least recently used first beyond a
// budget of bytes.
class LayoutCache {
public:
    ParagraphLayout* find(std::uint64_t id);
    ParagraphLayout* insert(std::uint64_t id, std::unique_ptr<ParagraphLayout> layout);
    void erase(std::uint64_t id);
    void clear();
    void setBudget(std::size_t bytes);
    std::size_t budget() const { return budget_; }
    std::size_t bytes() const { return bytes_; }

private:
    struct Entry {
        std::unique_ptr<ParagraphLayout> layout;
        std::list<std::uint64_t>::iterator use;
        std::size_t cost = 0;
    };
    void trim();

    std::unordered_map<std::uint64_t, Entry> entries_;
    std::list<std::uint64_t> uses_; // most recently used first
    std::size_t bytes_ = 0;
    std::size_t budget_ = 8u << 20; // estimated bytes: many screenfuls of text
};

} // namespace platform
