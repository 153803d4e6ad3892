/*
 * Turns font descriptions into shared, immutable font objects and measures text with them. A
 * request has its family name resolved to a concrete one, its size normalised and both put into a
 * text key; the registry returns the object stored under that key or builds it from a fontconfig
 * match and Pango metrics. Measuring converts UTF-16 to UTF-8, expresses the fonts as Pango
 * attributes over byte ranges and lays the text out in the registry's private context. Registry
 * methods ending in Locked expect the caller to hold the registry's mutex already.
 */
#include "platform/graphics/Font.hpp"

#include "platform/foundation/Unicode.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

// GCC says __SANITIZE_ADDRESS__ under AddressSanitizer; clang says so through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(QM_ADDRESS_SANITIZER)
// fontconfig stores the pointers inside its patterns as encoded offsets, so the leak checker
// cannot follow them and reports every pattern that Pango's caches keep as lost. Every program
// that uses fonts links this file.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace platform {

// Filled in by makeImplLocked and fontLocked while the mutex is held, then handed out as const.
// The accessors of Font can therefore read it without locking, and nothing may change it once it
// is in the cache.
struct Font::Impl {
    FontDescriptor descriptor;
    double pointSize;      // points, positive and finite
    std::string key;       // description and size: the basis of equality and hashing
    std::string fontName;  // PostScript name of the matched face; may be empty
    SymbolicTraits traits; // italic and bold from the descriptor, monospace from the face
    double ascender = 0;   // points, positive
    double descender = 0;  // points, negative
    double leading = 0;    // points, >= 0
    PangoFontDescriptionPtr pango;

    Impl(FontDescriptor d, double size) : descriptor(std::move(d)), pointSize(size) {}
};

namespace {

// What fontconfig picks for a family, weight and slant.
struct FaceMatch {
    std::vector<std::string> families; // every family name of the matched face
    int fcWeight = FC_WEIGHT_REGULAR;
    int fcSlant = FC_SLANT_ROMAN;
    int spacing = FC_PROPORTIONAL;
    std::string postscriptName;
};

// Semibold (600) already counts as bold. hasFace draws the same line on fontconfig's scale with
// FC_WEIGHT_DEMIBOLD, so the two limits must move together.
bool isBoldWeight(FontWeight weight) { return static_cast<int>(weight) >= 600; }

// fontconfig returns the closest face it has, which may belong to another family than the one
// asked for. Without any match the result keeps its defaults: no families, proportional spacing
// and an empty PostScript name.
FaceMatch matchFace(const std::string& family, FontWeight weight, FontSlant slant) {
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // fontconfig has its own weight scale, so the OpenType number is converted: 400 becomes 80 and
    // 700 becomes 200.
    FcPatternAddDouble(pattern.get(), FC_WEIGHT,
                       FcWeightFromOpenTypeDouble(static_cast<double>(weight)));
    FcPatternAddInteger(pattern.get(), FC_SLANT,
                        slant == FontSlant::italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects a pattern that has been through both substitutions, the configuration's
    // rules first and then the defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));

    FaceMatch face;
    if (!match)
        return face;
    // The strings read through this pointer belong to the matched pattern, so they are copied into
    // the result before the pattern goes away.
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i)
        face.families.emplace_back(reinterpret_cast<const char*>(value));
    if (FcPatternGetString(match.get(), FC_POSTSCRIPT_NAME, 0, &value) == FcResultMatch)
        face.postscriptName = reinterpret_cast<const char*>(value);
    double fcWeight = FC_WEIGHT_REGULAR;
    if (FcPatternGetDouble(match.get(), FC_WEIGHT, 0, &fcWeight) == FcResultMatch)
        face.fcWeight = static_cast<int>(fcWeight);
    else
        FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &face.fcWeight);
    FcPatternGetInteger(match.get(), FC_SLANT, 0, &face.fcSlant);
    FcPatternGetInteger(match.get(), FC_SPACING, 0, &face.spacing);
    return face;
}

// Whether the family has a real face of the descriptor's weight class (bold or not) and slant
// (italic or not). The faces are listed rather than matched: a match may be a face that
// fontconfig's synthetic rules embolden or slant, and then reports the asked-for weight.
bool hasFace(const FontDescriptor& descriptor) {
    // The pattern names just the family, so the list holds its faces of whatever weight and slant,
    // each reduced to the two properties in the object set.
    FcPatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(descriptor.family().c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* faces = FcFontList(nullptr, pattern.get(), objects);
    FcObjectSetDestroy(objects);
    bool found = false;
    for (int i = 0; faces && i < faces->nfont && !found; ++i) {
        double fcWeight = FC_WEIGHT_REGULAR;
        int fcSlant = FC_SLANT_ROMAN;
        FcPatternGetDouble(faces->fonts[i], FC_WEIGHT, 0, &fcWeight);
        FcPatternGetInteger(faces->fonts[i], FC_SLANT, 0, &fcSlant);
        // Both halves must hold for the same face: a family with an upright bold and a regular
        // italic does not satisfy a bold italic descriptor. Oblique faces count as italic, since
        // they are not roman.
        found = (fcWeight >= FC_WEIGHT_DEMIBOLD) == isBoldWeight(descriptor.weight()) &&
                (fcSlant != FC_SLANT_ROMAN) == (descriptor.slant() == FontSlant::italic);
    }
    if (faces)
        FcFontSetDestroy(faces);
    return found;
}

// Applied before the key is built, so NaN, infinite, zero and negative sizes all share the cache
// entry of size 12.
double normalizedSize(double size) {
    if (!std::isfinite(size) || size <= 0)
        return Font::defaultSize;
    return size;
}

// Seventeen significant digits tell any two different doubles apart, so sizes that differ slightly
// do not share an entry. DejaVu Sans, regular, upright, without features at 12 points gives
// "DejaVu Sans|400|r||12".
std::string fontKey(const FontDescriptor& d, double size) {
    char sizeText[32];
    std::snprintf(sizeText, sizeof sizeText, "%.17g", size);
    return d.family() + '|' + std::to_string(static_cast<int>(d.weight())) + '|' +
           (d.slant() == FontSlant::italic ? "i" : "r") + '|' + d.features() + '|' + sizeText;
}

// Used for the registry's context and for those of newPangoContext, so that text is measured under
// the same settings as it is laid out elsewhere. Pango copies the font options, which lets the
// local object be released here.
void configureContext(PangoContext* context) {
    pango_cairo_context_set_resolution(context, 72);
    CairoFontOptionsPtr options(cairo_font_options_create());
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options.get());
    pango_context_set_round_glyph_positions(context, FALSE);
}

// The process's fonts: the settable system families, every font made so far (never evicted:
// a document uses a few dozen) and a private Pango context for metrics and measuring. Pango
// and the cache are not thread-safe, so everything here runs under one mutex.
class FontRegistry {
public:
    // Initialisation of a local static is thread-safe, so threads that arrive together at first
    // use get the same registry.
    static FontRegistry& shared() {
        // Never destroyed: fonts may be used by other static objects until the process ends.
        static FontRegistry* registry = new FontRegistry;
        return *registry;
    }

    // Callers lock this themselves before using the Locked methods and the two family names. It is
    // not recursive: making or resizing a Font while holding it would deadlock.
    std::mutex mutex;
    std::string systemFamily = "sans-serif";
    std::string monospacedFamily = "monospace";

    // Looks the name up as a regular upright face and takes the first family listed for it, or the
    // name itself when nothing matches. Resolving before the key is built lets an alias and its
    // concrete family lead to the same cached font.
    std::string resolveFamilyLocked(const std::string& name) {
        auto found = resolvedFamilies_.find(name);
        if (found != resolvedFamilies_.end())
            return found->second;
        FaceMatch face = matchFace(name, FontWeight::regular, FontSlant::upright);
        std::string family = face.families.empty() ? name : face.families.front();
        resolvedFamilies_.emplace(name, family);
        return family;
    }

    // Expects a size already passed through normalizedSize and a concrete family, because both go
    // into the key unchanged.
    std::shared_ptr<const Font::Impl> fontLocked(const FontDescriptor& descriptor, double size) {
        std::string key = fontKey(descriptor, size);
        auto found = fonts_.find(key);
        if (found != fonts_.end())
            return found->second;
        const FaceMatch face =
            matchFace(descriptor.family(), descriptor.weight(), descriptor.slant());
        auto impl = makeImplLocked(descriptor, size, face);
        // The key is copied into the object first, as the next statement moves it into the map.
        impl->key = key;
        fonts_.emplace(std::move(key), impl);
        return impl;
    }

    // A null base is allowed and leaves the layout with the context's own font. No width is set on
    // the layout, so lines break only where the text itself has line breaks.
    Size measureLocked(const std::string& utf8, PangoAttrList* attributes,
                       const PangoFontDescription* base) {
        GObjectPtr<PangoLayout> layout(pango_layout_new(context_.get()));
        // An empty text has no attributed bytes: the layout's own font gives its line height.
        pango_layout_set_font_description(layout.get(), base);
        pango_layout_set_attributes(layout.get(), attributes);
        pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
        // The logical rectangle covers full line heights and advance widths, including spaces,
        // where the ink rectangle would shrink to the drawn marks. Extents are in units of 1/1024
        // point, so 12288 becomes 12.
        PangoRectangle logical{};
        pango_layout_get_extents(layout.get(), nullptr, &logical);
        return {static_cast<double>(logical.width) / PANGO_SCALE,
                static_cast<double>(logical.height) / PANGO_SCALE};
    }

private:
    FontRegistry()
        : fontMap_(pango_cairo_font_map_new()),
          context_(pango_font_map_create_context(fontMap_.get())) {
        configureContext(context_.get());
    }

    std::shared_ptr<Font::Impl> makeImplLocked(const FontDescriptor& descriptor, double size,
                                               const FaceMatch& face) {
        auto impl = std::make_shared<Font::Impl>(descriptor, size);
        impl->fontName = face.postscriptName;
        // The face contributes the monospace bit, and just for a spacing of FC_MONO; italic and
        // bold follow what the descriptor asks for.
        impl->traits =
            descriptor.symbolicTraits() | (face.spacing == FC_MONO ? FontTrait::monoSpace : 0);
        impl->pango.reset(pango_font_description_new());
        PangoFontDescription* pango = impl->pango.get();
        pango_font_description_set_family(pango, descriptor.family().c_str());
        pango_font_description_set_weight(pango, static_cast<PangoWeight>(descriptor.weight()));
        pango_font_description_set_style(pango, descriptor.slant() == FontSlant::italic
                                                    ? PANGO_STYLE_ITALIC
                                                    : PANGO_STYLE_NORMAL);
        // An absolute size is in device units and ignores the context's resolution; 12 points are
        // stored as 12288.
        pango_font_description_set_absolute_size(pango, size * PANGO_SCALE);
        loadMetricsLocked(*impl);
        return impl;
    }

    // The three metrics stay 0 when Pango cannot load a font for the description.
    void loadMetricsLocked(Font::Impl& impl) {
        GObjectPtr<PangoFont> font(
            pango_font_map_load_font(fontMap_.get(), context_.get(), impl.pango.get()));
        if (!font)
            return;
        PangoFontMetricsPtr metrics(pango_font_get_metrics(font.get(), nullptr));
        const double ascent = double(pango_font_metrics_get_ascent(metrics.get())) / PANGO_SCALE;
        const double descent = double(pango_font_metrics_get_descent(metrics.get())) / PANGO_SCALE;
        const double height = double(pango_font_metrics_get_height(metrics.get())) / PANGO_SCALE;
        impl.ascender = ascent;
        impl.descender = -descent;
        // An ascent of 11, a descent of 3 and a height of 15 give a leading of 1. Pango reports
        // height 0 when the font has none, and the lower bound then keeps the leading at 0.
        impl.leading = std::max(0.0, height - ascent - descent);
    }

    // Must stay declared before context_, because members are initialised in declaration order and
    // the context is created from this map.
    GObjectPtr<PangoFontMap> fontMap_;
    GObjectPtr<PangoContext> context_;
    std::unordered_map<std::string, std::string> resolvedFamilies_; // alias → concrete family
    std::unordered_map<std::string, std::shared_ptr<const Font::Impl>> fonts_; // by key
};

} // namespace

// MARK: FontDescriptor

FontDescriptor::FontDescriptor(std::string family, FontWeight weight, FontSlant slant,
                               std::string features)
    : family_(std::move(family)), weight_(weight), slant_(slant), features_(std::move(features)) {}

SymbolicTraits FontDescriptor::symbolicTraits() const {
    SymbolicTraits traits = 0;
    if (slant_ == FontSlant::italic)
        traits |= FontTrait::italic;
    if (isBoldWeight(weight_))
        traits |= FontTrait::bold;
    return traits;
}

// The original weight is not remembered: a light (300) descriptor made bold becomes 700, and
// taking bold away again gives regular 400.
FontDescriptor FontDescriptor::withSymbolicTraits(SymbolicTraits traits) const {
    FontWeight weight = weight_;
    if ((traits & FontTrait::bold) && !isBoldWeight(weight_))
        weight = FontWeight::bold;
    else if (!(traits & FontTrait::bold) && isBoldWeight(weight_))
        weight = FontWeight::regular;
    const FontSlant slant = (traits & FontTrait::italic) ? FontSlant::italic : FontSlant::upright;
    return FontDescriptor(family_, weight, slant, features_);
}

// MARK: Font

Font::Font() : Font(systemFont(defaultSize)) {}

// One lock covers both the family lookup and the font lookup. Unlike make, this does not check for
// a real face, so it returns a font for every weight.
Font Font::systemFamilyFont(bool monospaced, double size, FontWeight weight, std::string features) {
    FontRegistry& registry = FontRegistry::shared();
    std::lock_guard lock(registry.mutex);
    const std::string family = registry.resolveFamilyLocked(monospaced ? registry.monospacedFamily
                                                                       : registry.systemFamily);
    FontDescriptor descriptor(family, weight, FontSlant::upright, std::move(features));
    return Font(registry.fontLocked(descriptor, normalizedSize(size)));
}

Font Font::systemFont(double size, FontWeight weight) {
    return systemFamilyFont(false, size, weight, {});
}

Font Font::monospacedSystemFont(double size, FontWeight weight) {
    return systemFamilyFont(true, size, weight, {});
}

// The feature text is part of the key, so this font is a separate cache entry and does not equal
// systemFont of the same size and weight.
Font Font::monospacedDigitSystemFont(double size, FontWeight weight) {
    return systemFamilyFont(false, size, weight, "tnum");
}

std::optional<Font> Font::make(const FontDescriptor& descriptor, double size) {
    FontRegistry& registry = FontRegistry::shared();
    std::lock_guard lock(registry.mutex);
    // FcFontList, used by hasFace, applies no alias substitution and would find no faces for a
    // name such as "sans-serif", so the concrete family has to be known first.
    const std::string family = registry.resolveFamilyLocked(descriptor.family());
    FontDescriptor concrete(family, descriptor.weight(), descriptor.slant(), descriptor.features());
    if (!hasFace(concrete))
        return std::nullopt;
    return Font(registry.fontLocked(concrete, normalizedSize(size)));
}

// The references and the pointer returned by these accessors point into an object the registry
// keeps for the life of the process.
const std::string& Font::fontName() const { return impl_->fontName; }
const std::string& Font::familyName() const { return impl_->descriptor.family(); }
double Font::pointSize() const { return impl_->pointSize; }
const FontDescriptor& Font::fontDescriptor() const { return impl_->descriptor; }
SymbolicTraits Font::symbolicTraits() const { return impl_->traits; }
double Font::ascender() const { return impl_->ascender; }
double Font::descender() const { return impl_->descender; }
double Font::leading() const { return impl_->leading; }
const PangoFontDescription* Font::pangoDescription() const { return impl_->pango.get(); }

// The stored descriptor already names a concrete family, so no resolving is needed. Asking for the
// current size returns the same shared object.
Font Font::withSize(double size) const {
    FontRegistry& registry = FontRegistry::shared();
    std::lock_guard lock(registry.mutex);
    return Font(registry.fontLocked(impl_->descriptor, normalizedSize(size)));
}

// The pointer comparison is a shortcut for copies; the key decides otherwise. hash() uses the same
// key, so equal fonts hash alike.
bool operator==(const Font& a, const Font& b) {
    return a.impl_ == b.impl_ || a.impl_->key == b.impl_->key;
}

std::size_t Font::hash() const { return std::hash<std::string>()(impl_->key); }

Size measureText(std::u16string_view text, const Font& font) { return measureText(text, {}, font); }

Size measureText(std::u16string_view text, const std::vector<FontRun>& runs, const Font& fallback) {
    const std::string utf8 = utf8FromUTF16(text);
    const std::vector<unsigned> offsets = utf8Offsets(text);
    const auto length = static_cast<std::int64_t>(text.size());
    PangoAttrListPtr attributes = newPangoAttributes();
    // The fallback goes in first over the whole text and the runs then replace it, so where runs
    // overlap the later one wins.
    insertFontAttributes(attributes.get(), fallback, 0, static_cast<unsigned>(utf8.size()));
    for (const FontRun& run : runs) {
        // In a text of 10 units, a run at 8 of length 5 is cut to 8...10. One that starts past the
        // end has start and end both 10 and is skipped.
        const std::int64_t start = std::clamp<std::int64_t>(run.range.location, 0, length);
        const std::int64_t end = std::clamp<std::int64_t>(run.range.max(), start, length);
        if (start < end)
            insertFontAttributes(attributes.get(), run.font, offsets[start], offsets[end]);
    }
    FontRegistry& registry = FontRegistry::shared();
    std::lock_guard lock(registry.mutex);
    return registry.measureLocked(utf8, attributes.get(), fallback.pangoDescription());
}

// With no base description, an empty text is measured in the context's own font, as it has no
// bytes for the attributes to apply to.
Size measureUTF8(const std::string& utf8, PangoAttrList* attributes) {
    FontRegistry& registry = FontRegistry::shared();
    std::lock_guard lock(registry.mutex);
    return registry.measureLocked(utf8, attributes, nullptr);
}

PangoAttrListPtr newPangoAttributes() {
    PangoAttrListPtr list(pango_attr_list_new());
    // A new attribute covers every byte (start 0, end PANGO_ATTR_INDEX_TO_TEXT_END).
    pango_attr_list_insert(list.get(), pango_attr_insert_hyphens_new(FALSE));
    return list;
}

void insertFontAttributes(PangoAttrList* list, const Font& font, unsigned startByte,
                          unsigned endByte) {
    PangoAttribute* description = pango_attr_font_desc_new(font.pangoDescription());
    description->start_index = startByte;
    description->end_index = endByte;
    // Changing the list, unlike inserting, replaces attributes of the same type in the range: a
    // run over bytes 5 to 9 splits a fallback over 0 to 20 into 0 to 5 and 9 to 20. The list takes
    // ownership of the attribute, so the indices are set beforehand.
    pango_attr_list_change(list, description);
    // Features are not part of a description: give every run its own value, empty included,
    // so that a run without features does not inherit those of the text around it.
    PangoAttribute* features = pango_attr_font_features_new(font.fontFeatures().c_str());
    features->start_index = startByte;
    features->end_index = endByte;
    pango_attr_list_change(list, features);
}

std::vector<unsigned> utf8Offsets(std::u16string_view text) {
    // The extra element holds the total byte count, so that a range ending at the end of the text
    // can be looked up. "aé😀" gives 0, 1, 3, 3, 7.
    std::vector<unsigned> offsets(text.size() + 1);
    unsigned bytes = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        offsets[i] = bytes;
        const char16_t unit = text[i];
        const bool pairStart = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
                               text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (pairStart) {
            offsets[++i] = bytes;
            bytes += 4;
        } else {
            // An unpaired surrogate lands in the three-byte case, the UTF-8 length of U+FFFD.
            // These counts must agree with what utf8FromUTF16 writes, or attributes would cover
            // the wrong bytes.
            bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        }
    }
    offsets[text.size()] = bytes;
    return offsets;
}

GObjectPtr<PangoContext> newPangoContext() {
    // Pango keeps the default Cairo font map per thread and owns it, so just the new context is
    // released by the caller. The registry's mutex plays no part here.
    GObjectPtr<PangoContext> context(
        pango_font_map_create_context(pango_cairo_font_map_get_default()));
    configureContext(context.get());
    return context;
}

} // namespace platform
