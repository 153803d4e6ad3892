/*
 * Supplies the light and dark appearances as shared objects built on first use, and matches an
 * appearance by exact name against candidates, trying them in the caller's order.
 */
#include "platform/graphics/Appearance.hpp"

namespace platform {

const Appearance& Appearance::light() {
    static const Appearance appearance{std::string(lightName)};
    return appearance;
}

const Appearance& Appearance::dark() {
    static const Appearance appearance{std::string(darkName)};
    return appearance;
}

std::optional<std::string> Appearance::bestMatch(std::span<const std::string_view> names) const {
    for (std::string_view candidate : names) {
        if (candidate == name_)
            return std::string(candidate);
    }
    return std::nullopt;
}

} // namespace platform
