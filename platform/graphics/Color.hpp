#pragma once

#include "platform/graphics/Appearance.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// sRGB components, each in 0...1, alpha not premultiplied.
struct RGBA {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    friend bool operator==(const RGBA&, const RGBA&) = default;
};

// A colour value: either static sRGB components with alpha, or dynamic (a name and a provider
// that picks the colour for an appearance). Cheap to copy; copies of a dynamic colour share its
// provider, and that shared provider is the colour's identity: two dynamic colours are equal
// when they are copies of one, static colours when their components are equal. Resolving a
// colour needs an appearance; drawing resolves against the appearance of the view drawn.
class Color {
public:
    using Provider = std::function<Color(const Appearance&)>;

    // Clear: black with alpha 0.
    Color() = default;

    static Color rgb(double red, double green, double blue, double alpha = 1);
    // A grey of the given white level (0 black ... 1 white).
    static Color white(double level, double alpha = 1);
    // The provider must be stateless or immutable: it may be called from any thread. It may
    // return another dynamic colour, which is resolved in turn.
    static Color dynamic(std::string name, Provider provider);

    bool isDynamic() const { return dynamic_ != nullptr; }
    // The label of a dynamic colour; empty for a static one.
    const std::string& name() const;

    // The components in the given appearance.
    RGBA resolve(const Appearance& appearance) const;
    // The static colour this one is in the given appearance.
    Color resolved(const Appearance& appearance) const;
    // Components of a static colour; a dynamic colour answers for the light appearance.
    RGBA components() const { return resolve(Appearance::light()); }

    // The same colour with its alpha replaced. For a dynamic colour the result is a new
    // dynamic colour (a new identity) that resolves the original and then replaces the alpha.
    Color withAlphaComponent(double alpha) const;

    // The platform's named semantic colours. Each is built once and returns the same object
    // every time, so fields that hold it compare equal.
    static const Color& label();
    static const Color& secondaryLabel();
    static const Color& tertiaryLabel();
    static const Color& link();
    static const Color& controlAccent();
    static const Color& separator();
    static const Color& textBackground();
    static const Color& systemBlue();
    static const Color& systemGreen();
    static const Color& systemPurple();
    static const Color& systemOrange();
    static const Color& systemRed();
    static const Color& whiteColor();
    static const Color& blackColor();
    static const Color& clear();

    friend bool operator==(const Color& a, const Color& b);
    std::size_t hash() const;

private:
    struct Dynamic {
        std::string name;
        Provider provider;
    };

    RGBA resolveAt(const Appearance& appearance, int depth) const;

    RGBA rgba_;                              // meaningful only when dynamic_ is null
    std::shared_ptr<const Dynamic> dynamic_; // null for a static colour
};

} // namespace platform

template <> struct std::hash<platform::Color> {
    std::size_t operator()(const platform::Color& c) const noexcept { return c.hash(); }
};
