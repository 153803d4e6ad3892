#include "core/render/FontVariants.hpp"

#include <functional>

namespace quillmere {

std::size_t FontVariants::KeyHash::operator()(const Key& key) const noexcept {
    // -0 and +0 compare equal, so they must hash alike.
    const double size = key.size == 0 ? 0.0 : key.size;
    std::size_t h = std::hash<std::string>()(key.name);
    h = h * 1000003u ^ std::hash<double>()(size);
    return h * 1000003u ^ std::hash<std::uint32_t>()(key.traits);
}

platform::Font FontVariants::font(const platform::Font& base, platform::SymbolicTraits adding) {
    // The descriptor's italic and bold bits plus what the face itself has (monospace).
    const platform::SymbolicTraits current = base.symbolicTraits();
    if ((current & adding) == adding)
        return base;
    Key key{base.fontName(), base.pointSize(), current | adding};
    if (auto found = cache.find(key); found != cache.end())
        return found->second;
    const auto variant = platform::Font::make(base.fontDescriptor().withSymbolicTraits(key.traits),
                                              base.pointSize());
    platform::Font result = variant.value_or(base);
    cache.emplace(std::move(key), result);
    return result;
}

} // namespace quillmere
