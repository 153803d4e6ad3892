#include "core/render/CellMeasurer.hpp"

#include "core/render/RenderText.hpp"
#include "core/render/ShapedLine.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/TextLines.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/TextAttachment.hpp"
#include "platform/text/TextMeasuring.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

namespace quillmere {

namespace {

constexpr char16_t attachmentCharacter = 0xFFFC;

} // namespace

CellMeasurer::CellMeasurer()
    : context_(platform::newPangoContext()), layout_(pango_layout_new(context_.get())) {}

namespace {

// Cells past this many are measured without remembering them. Repeated cells come from a short
// list ("yes", "no", units, small numbers), which this holds many times over; a table with more
// distinct cells than this gains little from remembering them, and the bound keeps one
// rendering's cache to about a megabyte (an entry is a short text, a font and a measure).
constexpr std::size_t cacheCapacity = 4096;

// The font of a text that is one run of one font and holds no attachment; null otherwise.
const platform::Font* singleRunFont(const platform::AttributedString& text) {
    if (text.runs().count() != 1) {
        return nullptr;
    }
    const auto& attributes = text.runs().attributesOf(0);
    if (attributes.contains(platform::AttributeName::attachment)) {
        return nullptr;
    }
    return attributes.get<platform::Font>(platform::AttributeName::font);
}

// Whether a layout would give the text one line and draw no attachment in it: no line breaks,
// no tabs (a layout moves to tab stops), no other control characters (taken as they come) and no
// attachment runs (a layout reserves their shapes).
bool isOneLineWithoutAttachments(const platform::AttributedString& text) {
    for (char16_t unit : text.string()) {
        if (unit < 0x20 || platform::isLineTerminator(unit)) {
            return false;
        }
    }
    const platform::AttributeRuns& runs = text.runs();
    for (std::size_t i = 0; i < runs.count(); ++i) {
        if (runs.attributesOf(i).contains(platform::AttributeName::attachment)) {
            return false;
        }
    }
    return true;
}

// For each UTF-16 offset of the text and its end, whether a user-perceived character starts there.
std::vector<bool> characterStarts(std::u16string_view string) {
    std::vector<bool> starts(string.size() + 1, false);
    renderText::forEachCharacter(string,
                                 [&](std::size_t start, std::size_t) { starts[start] = true; });
    starts[string.size()] = true;
    return starts;
}

// Offset of the character after the one at offset (a surrogate pair is one character).
std::size_t nextCharacter(std::u16string_view string, std::size_t offset) {
    const bool isPair = string[offset] >= 0xD800 && string[offset] <= 0xDBFF &&
                        offset + 1 < string.size() && string[offset + 1] >= 0xDC00 &&
                        string[offset + 1] <= 0xDFFF;
    return offset + (isPair ? 2 : 1);
}

} // namespace

platform::PangoAttrListPtr CellMeasurer::pangoAttributes(const platform::AttributedString& text,
                                                         const std::vector<unsigned>& byteOffsets) {
    const std::u16string& string = text.string();
    platform::PangoAttrListPtr attributes = platform::newPangoAttributes();
    text.enumerateAttributes(
        platform::Range(0, text.length()),
        [&](const platform::AttributeDictionary& runAttributes, platform::Range range, bool&) {
            const auto* font = runAttributes.get<platform::Font>(platform::AttributeName::font);
            platform::insertFontAttributes(attributes.get(), font ? *font : platform::Font(),
                                           byteOffsets[range.location], byteOffsets[range.max()]);
            const auto* attachment = runAttributes.get<std::shared_ptr<platform::TextAttachment>>(
                platform::AttributeName::attachment);
            if (!attachment || !*attachment) {
                return;
            }
            for (std::int64_t i = range.location; i < range.max(); ++i) {
                if (string[i] == attachmentCharacter) {
                    platform::insertAttachmentShape(attributes.get(), **attachment, byteOffsets[i],
                                                    byteOffsets[i + 1]);
                }
            }
        });
    return attributes;
}

const CellMeasurer::Measure* CellMeasurer::cached(const platform::AttributedString& text,
                                                  Words words) const {
    const platform::Font* font = singleRunFont(text);
    if (font == nullptr) {
        return nullptr;
    }
    auto [first, last] = cache_.equal_range(text.string());
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second.words == words && entry->second.font == *font) {
            return &entry->second.measure;
        }
    }
    return nullptr;
}

void CellMeasurer::remember(const platform::AttributedString& text, Words words,
                            const Measure& measure) {
    const platform::Font* font = singleRunFont(text);
    if (font == nullptr || cache_.size() >= cacheCapacity) {
        return;
    }
    cache_.emplace(text.string(), CachedMeasure{*font, words, measure});
}

CellMeasurer::Measure CellMeasurer::measure(const platform::AttributedString& text, Words words) {
    platform::checkMainThread();
    const std::u16string& string = text.string();
    if (string.empty()) {
        return {};
    }
    if (const Measure* known = cached(text, words)) {
        return *known;
    }
    const std::vector<unsigned> offsets = platform::utf8Offsets(string);
    const std::string utf8 = platform::utf8FromUTF16(string);
    const platform::PangoAttrListPtr attributes = pangoAttributes(text, offsets);
    std::optional<Measure> result;
    if (isOneLineWithoutAttachments(text)) {
        result = measureShaped(text, words, utf8, offsets, attributes.get());
    }
    if (!result) {
        result = measureLaidOut(text, words, utf8, offsets, attributes.get());
    }
    remember(text, words, *result);
    return *result;
}

std::optional<CellMeasurer::Measure>
CellMeasurer::measureShaped(const platform::AttributedString& text, Words words,
                            const std::string& utf8, const std::vector<unsigned>& byteOffsets,
                            PangoAttrList* attributes) const {
    const ShapedLine line(context_.get(), utf8, attributes);
    if (!line.isLeftToRight()) {
        return std::nullopt;
    }
    Measure result;
    result.width = static_cast<double>(line.width()) / PANGO_SCALE;
    if (words == Words::measure) {
        // A layout moves sides to the nearest boundaries of user-perceived characters: a word must
        // begin and end with whole ones to keep the sides of its shaped characters.
        const std::u16string& string = text.string();
        const std::vector<bool> startsCharacter = characterStarts(string);
        auto edges = [&](std::size_t first, std::size_t last) -> std::optional<WordEdges> {
            if (!startsCharacter[first] || !startsCharacter[last] ||
                !startsCharacter[nextCharacter(string, last)]) {
                return std::nullopt;
            }
            auto left = line.edge(byteOffsets[first], byteOffsets[nextCharacter(string, first)],
                                  ShapedLine::Side::leading);
            auto right = line.edge(byteOffsets[last], byteOffsets[nextCharacter(string, last)],
                                   ShapedLine::Side::trailing);
            if (!left || !right) {
                return std::nullopt;
            }
            return WordEdges{*left, *right};
        };
        auto longest = longestWord(string, edges);
        if (!longest) {
            return std::nullopt;
        }
        result.widestWord = *longest;
        result.longestWord = std::min(*longest, wordCeiling);
    }
    return result;
}

CellMeasurer::Measure CellMeasurer::measureLaidOut(const platform::AttributedString& text,
                                                   Words words, const std::string& utf8,
                                                   const std::vector<unsigned>& byteOffsets,
                                                   PangoAttrList* attributes) {
    pango_layout_set_attributes(layout_.get(), attributes);
    pango_layout_set_text(layout_.get(), utf8.data(), static_cast<int>(utf8.size()));
    PangoRectangle logical{};
    pango_layout_get_extents(layout_.get(), nullptr, &logical);
    Measure result;
    result.width = static_cast<double>(logical.width) / PANGO_SCALE;
    if (words == Words::measure) {
        auto edges = [&](std::size_t first, std::size_t last) -> std::optional<WordEdges> {
            // The word's extent from the left edge of its first character to the right edge of its
            // last, as the whole text was laid out.
            PangoRectangle firstRect{};
            PangoRectangle lastRect{};
            pango_layout_index_to_pos(layout_.get(), static_cast<int>(byteOffsets[first]),
                                      &firstRect);
            pango_layout_index_to_pos(layout_.get(), static_cast<int>(byteOffsets[last]),
                                      &lastRect);
            return WordEdges{std::min(firstRect.x, firstRect.x + firstRect.width),
                             std::max(lastRect.x, lastRect.x + lastRect.width)};
        };
        result.widestWord = longestWord(text.string(), edges).value_or(0);
        result.longestWord = std::min(result.widestWord, wordCeiling);
    }
    return result;
}

template <class EdgesOfWord>
std::optional<double> CellMeasurer::longestWord(std::u16string_view string,
                                                EdgesOfWord&& edgesOfWord) {
    double widest = 0;
    std::size_t start = 0;
    auto measureWord = [&](std::size_t end) {
        if (end - start < measuredWordLength) {
            return true;
        }
        std::size_t lastUnit = end - 1;
        if (lastUnit > start && string[lastUnit] >= 0xDC00 && string[lastUnit] <= 0xDFFF) {
            --lastUnit; // the start of the last character's surrogate pair
        }
        auto edges = edgesOfWord(start, lastUnit);
        if (!edges) {
            return false;
        }
        widest = std::max(widest, std::ceil(double(edges->right - edges->left) / PANGO_SCALE));
        return true;
    };
    for (std::size_t i = 0; i < string.size(); ++i) {
        char16_t unit = string[i];
        bool isSurrogate = unit >= 0xD800 && unit <= 0xDFFF;
        // No-break spaces join what they stand between: a line never breaks there, so the
        // words they join are measured as one.
        bool isNoBreakSpace = unit == 0x00A0 || unit == 0x2007 || unit == 0x202F;
        if (!isSurrogate && !isNoBreakSpace && renderText::isWhitespaceOrNewlineUnit(unit)) {
            if (!measureWord(i)) {
                return std::nullopt;
            }
            start = i + 1;
        }
    }
    if (!measureWord(string.size())) {
        return std::nullopt;
    }
    return widest;
}

} // namespace quillmere
