#pragma once

#include "platform/foundation/GLibHandles.hpp"
#include "platform/foundation/Range.hpp"
#include "platform/graphics/Geometry.hpp"
#include "platform/graphics/GraphicsHandles.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Font weights on the OpenType scale (the same numbers as PangoWeight).
enum class FontWeight : int {
    ultraLight = 100,
    thin = 200,
    light = 300,
    regular = 400,
    medium = 500,
    semibold = 600,
    bold = 700,
    heavy = 800,
    black = 900,
};

enum class FontSlant { upright, italic };

// Symbolic trait bits of a font descriptor.
using SymbolicTraits = std::uint32_t;
namespace FontTrait {
inline constexpr SymbolicTraits italic = 1u << 0;
inline constexpr SymbolicTraits bold = 1u << 1;
inline constexpr SymbolicTraits expanded = 1u << 5;
inline constexpr SymbolicTraits condensed = 1u << 6;
inline constexpr SymbolicTraits monoSpace = 1u << 10;
inline constexpr SymbolicTraits vertical = 1u << 11;
inline constexpr SymbolicTraits uiOptimized = 1u << 12;
} // namespace FontTrait

// Describes a face: family, weight, slant and OpenType features, without a size.
class FontDescriptor {
public:
    FontDescriptor(std::string family, FontWeight weight, FontSlant slant,
                   std::string features = {});

    const std::string& family() const { return family_; }
    FontWeight weight() const { return weight_; }
    FontSlant slant() const { return slant_; }
    // OpenType features in Pango's syntax ("tnum", "tnum, zero"); empty for none.
    const std::string& features() const { return features_; }

    // Italic and bold as trait bits (bold: semibold or heavier). The monospace bit is a
    // property of the face and is answered by Font::symbolicTraits().
    SymbolicTraits symbolicTraits() const;

    // The same family with exactly the given italic and bold traits: italic → italic slant,
    // else upright; bold → the current weight when it is already bold, else bold; not bold →
    // the current weight when it is not bold, else regular. Other bits change nothing.
    FontDescriptor withSymbolicTraits(SymbolicTraits traits) const;

    friend bool operator==(const FontDescriptor&, const FontDescriptor&) = default;

private:
    std::string family_; // a concrete family or a fontconfig alias ("sans-serif")
    FontWeight weight_;
    FontSlant slant_;
    std::string features_;
};

// A font: a face of a family at a size in points (1 point = 1 device pixel at scale 1), on
// Pango and fontconfig. A cheap value: copies share one immutable description, built once per
// distinct font and kept for the life of the process. Equality is by description and size;
// isIdenticalTo() tells whether two values are the same shared object.
class Font {
public:
    static constexpr double defaultSize = 12;

    // The system font of the default size and regular weight.
    Font();

    // The user-interface font (fontconfig's "sans-serif"). A size that is not a positive finite
    // number becomes defaultSize.
    static Font systemFont(double size, FontWeight weight = FontWeight::regular);
    static Font monospacedSystemFont(double size, FontWeight weight);
    // The system font with tabular (equal-width) figures.
    static Font monospacedDigitSystemFont(double size, FontWeight weight);
    // The font of a descriptor, or nothing when fontconfig has no real face of that family with
    // the descriptor's weight class (bold or not) and slant (italic or not): a family without a
    // bold face yields nothing for a bold descriptor, never a synthesised emboldening.
    static std::optional<Font> make(const FontDescriptor& descriptor, double size);

    // PostScript name of the face fontconfig picks ("DejaVuSans-Bold").
    const std::string& fontName() const;
    // The concrete family ("DejaVu Sans").
    const std::string& familyName() const;
    double pointSize() const;
    const FontDescriptor& fontDescriptor() const;
    SymbolicTraits symbolicTraits() const;

    // Metrics in points: ascender above the baseline (positive), descender below it
    // (negative), leading the extra gap between lines the font asks for (>= 0).
    double ascender() const;
    double descender() const;
    double leading() const;
    // Ascender − descender: the height of a line of this font without leading.
    double lineHeight() const { return ascender() - descender(); }

    Font withSize(double size) const;

    // For the layout engine. The description carries family, weight, style and absolute size;
    // Pango 1.50 cannot carry features in it, so add fontFeatures() as a font-features
    // attribute wherever this font is used.
    const PangoFontDescription* pangoDescription() const;
    const std::string& fontFeatures() const { return fontDescriptor().features(); }

    bool isIdenticalTo(const Font& other) const { return impl_ == other.impl_; }
    friend bool operator==(const Font& a, const Font& b);
    std::size_t hash() const;

    struct Impl;

private:
    explicit Font(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    static Font systemFamilyFont(bool monospaced, double size, FontWeight weight,
                                 std::string features);

    std::shared_ptr<const Impl> impl_; // never null
};

// Width and height in points of a text drawn in one font without wrapping (line breaks in the
// text still start new lines).
Size measureText(std::u16string_view text, const Font& font);

// A part of a text drawn in one font, in UTF-16 units.
struct FontRun {
    Range range;
    Font font;
};

// Width and height in points of a text whose runs use different fonts, laid out on one line
// without wrapping. Units no run covers use `fallback`; runs outside the text are cut to it.
Size measureText(std::u16string_view text, const std::vector<FontRun>& runs,
                 const Font& fallback = Font());

// Width and height in points of UTF-8 text laid out on one line without wrapping, with the
// given attributes (which must give every byte a font; see insertFontAttributes).
Size measureUTF8(const std::string& utf8, PangoAttrList* attributes);

// A new attribute list for a text Pango lays out, holding one attribute over the whole text that
// turns off the hyphen Pango otherwise draws where it breaks a line inside a word: a long
// identifier or address wrapped in a narrow column must show its own characters and nothing else,
// and a text measured must be the text later drawn. Every layout and attribute list of the layer
// starts from this one.
PangoAttrListPtr newPangoAttributes();

// Adds the font (its description and, when it has any, its OpenType features) to a Pango
// attribute list over the UTF-8 byte range [startByte, endByte).
void insertFontAttributes(PangoAttrList* list, const Font& font, unsigned startByte,
                          unsigned endByte);

// UTF-8 byte offset of every UTF-16 offset 0...text.size() in utf8FromUTF16(text); an offset
// inside a surrogate pair maps to the start of its character.
std::vector<unsigned> utf8Offsets(std::u16string_view text);

// A Pango context set up as the layer lays text out: 1 point per device unit, no hinting of
// metrics and unrounded glyph positions, so that measurements do not depend on the screen.
// Main-thread objects: use each context on one thread only.
GObjectPtr<PangoContext> newPangoContext();

} // namespace platform

template <> struct std::hash<platform::Font> {
    std::size_t operator()(const platform::Font& f) const noexcept { return f.hash(); }
};
