/*
 * Measures how wide an attributed text is when Pango lays it out and, on request, how wide its
 * widest long word is. measure looks in the cache first; on a miss it lays the text out in the one
 * Pango layout that its calls share, reads the widths and remembers them if a string and one font
 * are enough to identify the text. longestWord reads positions from that shared layout, so it has
 * to run before the layout is given another text.
 */
#include "core/CellMeasurer.hpp"

#include "core/RenderText.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/TextAttachment.hpp"
#include "platform/text/TextMeasuring.hpp"

#include <cmath>

namespace quillmere {

namespace {

constexpr char16_t attachmentCharacter = 0xFFFC;

} // namespace

// Members are made in the order the class declares them, so context_ has to be declared before
// layout_, which is made from it.
CellMeasurer::CellMeasurer()
    : context_(platform::newPangoContext()), layout_(pango_layout_new(context_.get())) {}

namespace {

// Cells past this many are measured without remembering them.
constexpr std::size_t cacheCapacity = 4096;

// The font of a text that is one run of one font and holds no attachment; null otherwise.
const platform::Font* singleRunFont(const platform::AttributedString& text) {
    // The cache identifies a text by its string and one font. Texts whose width depends on more,
    // through several runs or an attachment, get null and are measured each time, as does a single
    // run that names no font.
    if (text.runs().count() != 1) {
        return nullptr;
    }
    const auto& attributes = text.runs().attributesOf(0);
    if (attributes.contains(platform::AttributeName::attachment)) {
        return nullptr;
    }
    return attributes.get<platform::Font>(platform::AttributeName::font);
}

} // namespace

const CellMeasurer::Measure* CellMeasurer::cached(const platform::AttributedString& text,
                                                  Words words) const {
    const platform::Font* font = singleRunFont(text);
    if (font == nullptr) {
        return nullptr;
    }
    auto [first, last] = cache_.equal_range(text.string());
    for (auto entry = first; entry != last; ++entry) {
        // One string can be stored several times, under different fonts and with or without words;
        // a measure taken without words must not answer a call that asks for them.
        if (entry->second.words == words && entry->second.font == *font) {
            return &entry->second.measure;
        }
    }
    return nullptr;
}

void CellMeasurer::remember(const platform::AttributedString& text, Words words,
                            const Measure& measure) {
    const platform::Font* font = singleRunFont(text);
    // Nothing is evicted, so a full cache keeps the entries it has. Duplicates are not looked for
    // here: measure calls this only after cached has missed.
    if (font == nullptr || cache_.size() >= cacheCapacity) {
        return;
    }
    cache_.emplace(text.string(), CachedMeasure{*font, words, measure});
}

CellMeasurer::Measure CellMeasurer::measure(const platform::AttributedString& text, Words words) {
    platform::checkMainThread("CellMeasurer::measure");
    const std::u16string& string = text.string();
    if (string.empty()) {
        return {};
    }
    if (const Measure* known = cached(text, words)) {
        return *known;
    }
    // Attribute ranges count UTF-16 units, Pango counts UTF-8 bytes, and this table leads from one
    // to the other: in "aéb" the b is unit 2 but byte 3. It needs an entry past the last unit too,
    // since range.max() can equal the length.
    std::vector<unsigned> offsets = platform::utf8Offsets(string);
    platform::PangoAttrListPtr attributes(pango_attr_list_new());
    text.enumerateAttributes(
        platform::Range(0, text.length()),
        [&](const platform::AttributeDictionary& runAttributes, platform::Range range, bool&) {
            const auto* font = runAttributes.get<platform::Font>(platform::AttributeName::font);
            platform::insertFontAttributes(attributes.get(), font ? *font : platform::Font(),
                                           offsets[range.location], offsets[range.max()]);
            const auto* attachment = runAttributes.get<std::shared_ptr<platform::TextAttachment>>(
                platform::AttributeName::attachment);
            if (!attachment || !*attachment) {
                return;
            }
            // The run may hold other characters as well; only the placeholders take the
            // attachment's shape, each over its own 3 bytes of UTF-8.
            for (std::int64_t i = range.location; i < range.max(); ++i) {
                if (string[i] == attachmentCharacter) {
                    platform::insertAttachmentShape(attributes.get(), **attachment, offsets[i],
                                                    offsets[i + 1]);
                }
            }
        });
    std::string utf8 = platform::utf8FromUTF16(string);
    // These two calls replace what the last measured text left in the layout.
    pango_layout_set_attributes(layout_.get(), attributes.get());
    pango_layout_set_text(layout_.get(), utf8.data(), static_cast<int>(utf8.size()));
    PangoRectangle logical{};
    pango_layout_get_extents(layout_.get(), nullptr, &logical);
    Measure result;
    // Pango counts in 1024ths, so 51200 becomes 50. Fractions are kept here, while longestWord
    // rounds up.
    result.width = static_cast<double>(logical.width) / PANGO_SCALE;
    if (words == Words::measure) {
        result.longestWord = longestWord(text, offsets);
    }
    remember(text, words, result);
    return result;
}

// Gives 0 when no word has at least measuredWordLength UTF-16 units, and never more than
// wordCeiling.
double CellMeasurer::longestWord(const platform::AttributedString& text,
                                 const std::vector<unsigned>& byteOffsets) const {
    const std::u16string& string = text.string();
    double widest = 0;
    std::size_t start = 0;
    auto measureWord = [&](std::size_t end) {
        if (end - start < measuredWordLength) {
            return;
        }
        // The word's extent from the left edge of its first character to the right edge of
        // its last, as the whole text was shaped.
        PangoRectangle first{};
        PangoRectangle last{};
        pango_layout_index_to_pos(layout_.get(), static_cast<int>(byteOffsets[start]), &first);
        std::size_t lastUnit = end - 1;
        if (lastUnit > start && lastUnit >= 1 && string[lastUnit] >= 0xDC00 &&
            string[lastUnit] <= 0xDFFF) {
            --lastUnit; // the start of the last character's surrogate pair
        }
        pango_layout_index_to_pos(layout_.get(), static_cast<int>(byteOffsets[lastUnit]), &last);
        double left = std::min(first.x, first.x + first.width);
        double right = std::max(last.x, last.x + last.width);
        // Rounded up to a whole number: 62700 Pango units are 61.23, which becomes 62.
        widest = std::max(widest, std::ceil((right - left) / PANGO_SCALE));
    };
    for (std::size_t i = 0; i < string.size(); ++i) {
        char16_t unit = string[i];
        // A surrogate is half a character, so it is never put to the whitespace test on its own.
        bool isSurrogate = unit >= 0xD800 && unit <= 0xDFFF;
        if (!isSurrogate && renderText::isWhitespaceOrNewlineUnit(unit)) {
            measureWord(i);
            start = i + 1;
        }
    }
    // The last word has no whitespace after it to end it in the loop.
    measureWord(string.size());
    return std::min(widest, wordCeiling);
}

} // namespace quillmere
