/*
 * Supplies the default look and the fonts and sizes derived from it. Sizes scale from bodySize and
 * are rounded to whole points, and the font methods build on them, so a changed bodySize shows at
 * the next call. The two overlay colours work differently: each carries a function that picks its
 * shade from the appearance it is given.
 */
#include "core/render/Theme.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quillmere {

namespace {

using platform::Appearance;
using platform::Color;

// Whole points, halves away from zero (std::round's rule).
double roundToPoints(double value) { return std::round(value); }

Color makeOverlay(const char* name, double darkAlpha, double lightAlpha) {
    // The alphas are captured by value because the function outlives this call.
    return Color::dynamic(name, [darkAlpha, lightAlpha](const Appearance& appearance) {
        return Theme::overlayColor(appearance, darkAlpha, lightAlpha);
    });
}

} // namespace

Theme::Theme()
    : codeBackground(makeOverlay("QuillmereCodeBackground", 0.09, 0.055)),
      tableHeaderBackground(makeOverlay("QuillmereTableHeader", 0.07, 0.04)) {}

const Theme& Theme::standard() {
    static const Theme theme;
    return theme;
}

Color Theme::overlayColor(const Appearance& appearance, double darkAlpha, double lightAlpha) {
    const auto match = appearance.bestMatch({Appearance::darkName, Appearance::lightName});
    // No match at all counts as light.
    if (match && *match == Appearance::darkName)
        return Color::white(1.0, darkAlpha);
    return Color::white(0.0, lightAlpha);
}

platform::Font Theme::bodyFont() const { return platform::Font::systemFont(bodySize); }

// With the default bodySize of 15 this is 13.5, rounded to 14.
double Theme::codeSize() const { return roundToPoints(bodySize * 0.9); }

// A given size is used as it is, without rounding.
platform::Font Theme::monoFont(std::optional<double> size, Bold bold) const {
    return platform::Font::monospacedSystemFont(size.value_or(codeSize()),
                                                bold == Bold::yes ? platform::FontWeight::semibold
                                                                  : platform::FontWeight::regular);
}

double Theme::headingSize(int level) const {
    static constexpr double factors[] = {1.9, 1.5, 1.25, 1.1, 1.0, 0.95};
    // Clamping keeps the index within the six factors: level 0 is sized as 1, level 9 as 6. At
    // bodySize 15, level 2 gives 22.5, rounded to 23.
    const int index = std::clamp(level, 1, 6) - 1;
    return roundToPoints(bodySize * factors[index]);
}

platform::Font Theme::headingFont(int level) const {
    return platform::Font::systemFont(headingSize(level), level <= 2
                                                              ? platform::FontWeight::bold
                                                              : platform::FontWeight::semibold);
}

} // namespace quillmere
