#pragma once

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"

#include <optional>

namespace quillmere {

// The look of rendered and edited Markdown: metrics (points) and colours. A plain value that
// every consumer receives by value; copies share the colour objects they were copied with. The
// two colours that are not system colours follow the light and dark appearance by themselves.
struct Theme {
    enum class Bold { no, yes };

    double bodySize = 15;
    double contentWidth = 720;
    double lineSpacing = 5;
    double blockSpacing = 13;
    platform::Color text = platform::Color::label();
    platform::Color secondaryText = platform::Color::secondaryLabel();
    platform::Color marker = platform::Color::tertiaryLabel();
    platform::Color link = platform::Color::link();
    platform::Color accent = platform::Color::controlAccent();
    platform::Color separator = platform::Color::separator();
    platform::Color background = platform::Color::textBackground();
    // A translucent overlay: darkens a light background, lightens a dark one.
    platform::Color codeBackground;
    platform::Color tableHeaderBackground;
    platform::Color quoteBar = platform::Color::tertiaryLabel();

    // The defaults, with two new dynamic colour objects.
    Theme();

    // The default theme, built once (thread-safe) and never changed: every reader shares its
    // colour objects.
    static const Theme& standard();

    // The provider of the two overlay colours: pure white with the dark alpha when the
    // appearance best matches the dark appearance, else pure black with the light alpha.
    static platform::Color overlayColor(const platform::Appearance& appearance, double darkAlpha,
                                        double lightAlpha);

    // Derived values, computed from the fields on every call.
    platform::Font bodyFont() const;
    // bodySize × 0.9, rounded to whole points.
    double codeSize() const;
    // The monospaced system font of `size` (codeSize() when absent), semibold when bold.
    platform::Font monoFont(std::optional<double> size, Bold bold) const;
    // bodySize × the factor of the level (clamped into 1...6), rounded to whole points.
    double headingSize(int level) const;
    // The system font of headingSize(level): bold for levels up to 2, semibold after.
    platform::Font headingFont(int level) const;
};

} // namespace quillmere
