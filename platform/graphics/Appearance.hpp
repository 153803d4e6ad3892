#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The look a view is drawn in. Dynamic colours resolve against it; the GTK host reports the
// desktop's light or dark preference, and a print view is always light.
class Appearance {
public:
    // The names of the two appearances this layer draws in.
    static constexpr std::string_view lightName = "QuillmereAppearanceLight";
    static constexpr std::string_view darkName = "QuillmereAppearanceDark";

    explicit Appearance(std::string name) : name_(std::move(name)) {}

    static const Appearance& light();
    static const Appearance& dark();

    const std::string& name() const { return name_; }
    bool isDark() const { return name_ == darkName; }

    // The first of `names` that this appearance is or derives from, or nothing. An appearance
    // derives only from itself here (there are no high-contrast or vibrant variants).
    std::optional<std::string> bestMatch(std::span<const std::string_view> names) const;
    std::optional<std::string> bestMatch(std::initializer_list<std::string_view> names) const {
        return bestMatch(std::span<const std::string_view>(names.begin(), names.size()));
    }

    friend bool operator==(const Appearance&, const Appearance&) = default;

private:
    std::string name_;
};

} // namespace platform
