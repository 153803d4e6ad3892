/*
 * Represents a colour either as fixed components in rgba_ or as a shared provider that picks a
 * colour for an appearance. Fixed colours are built by rgb(), which clamps; resolve() follows
 * providers until it reaches a fixed colour or the nesting bound. Equality and hash use the
 * components of fixed colours but the identity of the shared provider for dynamic ones, so the
 * semantic colours, built once as function-local statics, compare equal from call to call.
 */
#include "platform/graphics/Color.hpp"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// The test is negated because v >= 0 is false for NaN; std::min() alone would let NaN through.
double clampUnit(double v) {
    if (!(v >= 0)) // also NaN
        return 0;
    return std::min(v, 1.0);
}

// Nesting bound for providers that answer with dynamic colours: a provider that refers to
// itself would otherwise never end. Past it the colour resolves to clear.
constexpr int maxResolveDepth = 16;

// A colour given in hexadecimal 0xRRGGBB.
Color hex(std::uint32_t rgb, double alpha = 1) {
    // 0x1c71d8 splits into 28, 113 and 216, giving about 0.110, 0.443 and 0.847.
    return Color::rgb(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                      (rgb & 0xff) / 255.0, alpha);
}

Color lightDark(std::string name, Color light, Color dark) {
    return Color::dynamic(std::move(name), [light, dark](const Appearance& appearance) {
        return appearance.isDark() ? dark : light;
    });
}

} // namespace

Color Color::rgb(double red, double green, double blue, double alpha) {
    Color c;
    c.rgba_ = {clampUnit(red), clampUnit(green), clampUnit(blue), clampUnit(alpha)};
    return c;
}

Color Color::white(double level, double alpha) { return rgb(level, level, level, alpha); }

Color Color::dynamic(std::string name, Provider provider) {
    Color c;
    c.dynamic_ = std::make_shared<const Dynamic>(Dynamic{std::move(name), std::move(provider)});
    return c;
}

const std::string& Color::name() const {
    static const std::string none;
    return dynamic_ ? dynamic_->name : none;
}

RGBA Color::resolve(const Appearance& appearance) const { return resolveAt(appearance, 0); }

RGBA Color::resolveAt(const Appearance& appearance, int depth) const {
    if (!dynamic_)
        return rgba_;
    // Providers run at depths 0 to 15; a colour still dynamic at depth 16 is given up, while a
    // fixed one was already returned above.
    if (!dynamic_->provider || depth >= maxResolveDepth)
        return {};
    return dynamic_->provider(appearance).resolveAt(appearance, depth + 1);
}

// The result is fixed: it has no name and no longer follows the appearance.
Color Color::resolved(const Appearance& appearance) const {
    const RGBA c = resolve(appearance);
    return rgb(c.red, c.green, c.blue, c.alpha);
}

// Replaces the alpha rather than scaling it: label() has 0.85, and asking for 0.5 gives 0.5, not
// 0.425.
Color Color::withAlphaComponent(double alpha) const {
    if (!dynamic_) {
        Color c = *this;
        c.rgba_.alpha = clampUnit(alpha);
        return c;
    }
    // The copy shares ownership of the provider and keeps it alive for the new colour. resolved()
    // returns a fixed colour, so the inner withAlphaComponent() takes the branch above.
    Color base = *this;
    return dynamic(dynamic_->name, [base, alpha](const Appearance& appearance) {
        return base.resolved(appearance).withAlphaComponent(alpha);
    });
}

// Copies of one dynamic colour are equal, but two dynamic() calls are not, even with the same name
// and colours. Two withAlphaComponent() results from one dynamic colour therefore differ as well.
bool operator==(const Color& a, const Color& b) {
    if (a.dynamic_ || b.dynamic_)
        return a.dynamic_ == b.dynamic_;
    return a.rgba_ == b.rgba_;
}

std::size_t Color::hash() const {
    if (dynamic_)
        return std::hash<const void*>()(dynamic_.get());
    // Multiplying before mixing in the next component makes their order count, so colours with red
    // and blue swapped normally hash apart.
    std::size_t h = 0;
    for (double v : {rgba_.red, rgba_.green, rgba_.blue, rgba_.alpha})
        h = h * 1000003u ^ std::hash<double>()(v);
    return h;
}

// The semantic colours follow the GNOME (libadwaita) palette: text as translucent black on
// light backgrounds and translucent white on dark ones, the blue accent, and the named hues a
// shade darker in the light appearance and a shade lighter in the dark one, so that they read
// well as text on either background.

const Color& Color::label() {
    static const Color c = lightDark("labelColor", Color::white(0, 0.85), Color::white(1, 0.85));
    return c;
}

const Color& Color::secondaryLabel() {
    static const Color c =
        lightDark("secondaryLabelColor", Color::white(0, 0.55), Color::white(1, 0.55));
    return c;
}

const Color& Color::tertiaryLabel() {
    static const Color c =
        lightDark("tertiaryLabelColor", Color::white(0, 0.3), Color::white(1, 0.3));
    return c;
}

const Color& Color::link() {
    static const Color c = lightDark("linkColor", hex(0x1c71d8), hex(0x78aeed));
    return c;
}

const Color& Color::controlAccent() {
    // The same value in both appearances, yet still dynamic, so it never equals a fixed colour
    // with these components.
    static const Color c = lightDark("controlAccentColor", hex(0x3584e4), hex(0x3584e4));
    return c;
}

const Color& Color::separator() {
    static const Color c =
        lightDark("separatorColor", Color::white(0, 0.15), Color::white(1, 0.15));
    return c;
}

const Color& Color::textBackground() {
    static const Color c = lightDark("textBackgroundColor", hex(0xffffff), hex(0x1e1e1e));
    return c;
}

const Color& Color::systemBlue() {
    static const Color c = lightDark("systemBlueColor", hex(0x1c71d8), hex(0x62a0ea));
    return c;
}

const Color& Color::systemGreen() {
    static const Color c = lightDark("systemGreenColor", hex(0x26a269), hex(0x57e389));
    return c;
}

const Color& Color::systemPurple() {
    static const Color c = lightDark("systemPurpleColor", hex(0x813d9c), hex(0xc061cb));
    return c;
}

const Color& Color::systemOrange() {
    static const Color c = lightDark("systemOrangeColor", hex(0xe66100), hex(0xffa348));
    return c;
}

const Color& Color::systemRed() {
    static const Color c = lightDark("systemRedColor", hex(0xc01c28), hex(0xf66151));
    return c;
}

const Color& Color::whiteColor() {
    static const Color c = Color::white(1);
    return c;
}

const Color& Color::blackColor() {
    static const Color c = Color::white(0);
    return c;
}

const Color& Color::clear() {
    static const Color c = Color::white(0, 0);
    return c;
}

} // namespace platform
