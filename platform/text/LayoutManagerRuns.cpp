// Reading a paragraph's attributes into the typesetter's runs, and keeping Pango layouts.

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/LayoutManagerPrivate.hpp"
#include "platform/text/TextAttachment.hpp"
#include "platform/text/TextStorage.hpp"

#include <algorithm>

namespace platform {

namespace {

// One font, built at the first call and kept for the rest of the program, so the description
// pointer fontAt() returns does not come from a temporary.
const Font& defaultFont() {
    static const Font font;
    return font;
}

// Adding 0.5 makes the cut to an integer round to nearest: 0.5 becomes 32768. Clamping first keeps
// 1.0 at 65535 (65535.5 cut down) and stops values outside 0 to 1 from wrapping.
std::array<std::uint16_t, 4> sixteenBit(const RGBA& c) {
    auto channel = [](double v) { return std::uint16_t(std::clamp(v, 0.0, 1.0) * 65535 + 0.5); };
    return {channel(c.red), channel(c.green), channel(c.blue), channel(c.alpha)};
}

TabAlignment tabAlignment(TextTabAlignment alignment) {
    switch (alignment) {
    case TextTabAlignment::right:
        return TabAlignment::right;
    case TextTabAlignment::center:
        return TabAlignment::center;
    case TextTabAlignment::left:
        break;
    }
    return TabAlignment::left;
}

// Natural counts as left, which Pango swaps to the right for a paragraph whose own direction
// differs from the context's while automatic direction is on.
ParagraphAlignment paragraphAlignment(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::right:
        return ParagraphAlignment::right;
    case TextAlignment::center:
        return ParagraphAlignment::center;
    case TextAlignment::justified:
        return ParagraphAlignment::justified;
    case TextAlignment::natural:
    case TextAlignment::left:
        break;
    }
    return ParagraphAlignment::left;
}

// A missing key, a value that is no integer and 0 all read as false.
bool flagSet(const AttributeDictionary& attributes, std::string_view key) {
    const AttributeValue* value = attributes.find(key);
    const std::int64_t* number = value ? value->integer() : nullptr;
    return number && *number != 0;
}

} // namespace

// An index equal to the text's length, as for an empty last paragraph, has no run and gets the
// default font. The pointer is borrowed: callers must not free it.
const PangoFontDescription* LayoutManagerPrivate::fontAt(std::int64_t index) const {
    if (storage && index >= 0 && index < storage->length()) {
        const AttributeRuns& runs = storage->runs();
        if (const Font* font =
                runs.attributesOf(runs.indexAt(index)).get<Font>(AttributeName::font))
            return font->pangoDescription();
    }
    return defaultFont().pangoDescription();
}

// Cuts the storage's attribute runs to the paragraph and rebases them to its start. The result
// stays in ascending order without overlaps, which ParagraphLayout needs for its binary search
// over decorations.
std::vector<ParagraphRun> LayoutManagerPrivate::paragraphRuns(const ParagraphInput& input,
                                                              std::u16string_view paragraph,
                                                              const Rect& fragment,
                                                              const LineSettings& settings) const {
    // The dictionaries (and the fonts' feature strings) stay in the storage, unchanged, until
    // the layout is built.
    std::vector<ParagraphRun> runs;
    const AttributeRuns& attributeRuns = storage->runs();
    std::int64_t start = input.range.location;
    std::int64_t end = start + input.textLength;
    // An empty paragraph starts at count(), so nothing is looked up at a position that may be the
    // text's end.
    for (std::size_t i = start < end ? attributeRuns.indexAt(start) : attributeRuns.count();
         i < attributeRuns.count(); ++i) {
        Range runRange = attributeRuns.rangeOf(i);
        if (runRange.location >= end)
            break;
        const AttributeDictionary& attributes = attributeRuns.attributesOf(i);
        // With a paragraph over 100 to 150, a run over 90 to 120 is cut to 100 to 120 and gets
        // start 0 and length 20.
        std::int64_t from = std::max(runRange.location, start);
        std::int64_t to = std::min(runRange.max(), end);
        ParagraphRun run;
        run.start = std::size_t(from - start);
        run.length = std::size_t(to - from);
        if (const Font* font = attributes.get<Font>(AttributeName::font)) {
            run.font = font->pangoDescription();
            if (!font->fontFeatures().empty())
                run.features = font->fontFeatures().c_str();
        }
        if (const Color* color = attributes.get<Color>(AttributeName::foregroundColor))
            run.foreground = sixteenBit(color->resolve(appearance));
        run.strikethrough = flagSet(attributes, AttributeName::strikethroughStyle);
        run.underline = flagSet(attributes, AttributeName::underlineStyle);
        if (!linkAttributes.empty() && attributes.contains(AttributeName::link)) {
            // The view's look for links, over the run's own (display only).
            if (const Color* color = linkAttributes.get<Color>(AttributeName::foregroundColor))
                run.foreground = sixteenBit(color->resolve(appearance));
            // Presence is tested apart from the value: an explicit 0 takes the run's underline
            // away, while a missing key leaves it alone.
            if (linkAttributes.contains(AttributeName::underlineStyle))
                run.underline = flagSet(linkAttributes, AttributeName::underlineStyle);
        }
        auto* attachment =
            attributes.get<std::shared_ptr<TextAttachment>>(AttributeName::attachment);
        // An attachment without a cell falls through and is set as ordinary text.
        if (attachment && *attachment && (*attachment)->attachmentCell()) {
            auto cell = (*attachment)->attachmentCell();
            // Every object replacement character of the run is one cell.
            for (std::int64_t k = from; k < to; ++k) {
                // Each unit becomes a run of its own, since a shape applies to every character its
                // run covers. Units other than the replacement character keep the run's look and
                // get no shape.
                ParagraphRun one = run;
                one.start = std::size_t(k - start);
                one.length = 1;
                if (paragraph[std::size_t(k - start)] == u'\uFFFC') {
                    Point glyphPosition{fragment.minX() + settings.left, 0};
                    Rect frame = cell->cellFrame(container(), fragment, glyphPosition, k);
                    // The frame is measured from the baseline with y going up: minY -4 and height
                    // 20 give ascent 16 and descent 4. A frame wholly above the baseline gets
                    // descent 0 instead of a negative one.
                    one.shape = ParagraphRun::Shape{frame.width(),
                                                    std::max(0.0, frame.minY() + frame.height()),
                                                    std::max(0.0, -frame.minY())};
                }
                runs.push_back(one);
            }
            continue;
        }
        runs.push_back(run);
    }
    return runs;
}

// Only reads the storage and the manager's state. The caller owns the result, and layoutFor()
// hands it to the cache.
std::unique_ptr<ParagraphLayout> LayoutManagerPrivate::buildLayout(const ParagraphInput& input,
                                                                   const Rect& fragment,
                                                                   const LineSettings& settings) {
    // A copy of the one paragraph: the storage's gap (at the last edit) may lie inside it.
    const std::u16string paragraph =
        storage->substring(Range(input.range.location, input.textLength));
    const std::vector<ParagraphRun> runs = paragraphRuns(input, paragraph, fragment, settings);
    const ParagraphStyle& style = *input.style;
    ParagraphSettings paragraph_settings;
    paragraph_settings.width = settings.width;
    paragraph_settings.indent = settings.indent;
    paragraph_settings.alignment = paragraphAlignment(style.alignment());
    // Tab stops count from the layout's left edge, which is the first line's head indent or
    // the others', whichever is further left (a later piece has no first line).
    double origin = input.continuation ? style.headIndent()
                                       : std::min(style.firstLineHeadIndent(), style.headIndent());
    // With head indents of 20 and 36 the origin is 20, so a stop at 72 is passed as 52. The order
    // of the stops does not matter, as ParagraphLayout sorts them.
    for (const TextTab& tab : style.tabStops())
        paragraph_settings.tabs.push_back({tabAlignment(tab.alignment), tab.location - origin});
    paragraph_settings.defaultTabInterval = style.effectiveTabInterval();
    // Default stops keep counting from the unindented edge. With origin 20, interval 28 and a last
    // stop at 52, the next falls at 64 in the layout, which is 84, or 3 times 28, from that edge.
    paragraph_settings.tabOrigin = -origin;
    // Runs without a font of their own are set in this one, and runs holding this very pointer
    // need no font attribute.
    paragraph_settings.baseFont = fontAt(input.range.location);
    paragraph_settings.continuesLeftToRight = input.continuation;
    const std::int64_t markedOffset = markedIndex - input.range.location;
    // Both ends count: an offset equal to textLength puts the marked text after the last
    // character. It is added to the layout only, so offsets go on counting the storage's units.
    if (!markedText.empty() && markedOffset >= 0 && markedOffset <= input.textLength) {
        paragraph_settings.insertion = markedText;
        paragraph_settings.insertionOffset = std::size_t(markedOffset);
    }
    auto layout = std::make_unique<ParagraphLayout>(pango, paragraph, runs, paragraph_settings);
    layout->setDecorationStamp(decorationGeneration);
    return layout;
}

// Keys that compare equal must hash alike, so a field mixed in here must also take part in the
// comparison.
std::size_t LayoutManagerPrivate::KnownLinesHash::operator()(const KnownLinesKey& key) const {
    std::size_t h = std::hash<std::u16string>()(key.text);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(key.font));
    mix(std::hash<double>()(key.width));
    mix(std::hash<double>()(key.indent));
    mix(std::size_t(key.alignment));
    return h;
}

// Returns a text that stands for the font and its features, reusing a recent one where both match.
// The reference points into fontKeys, so copy it before another call can add or drop an entry.
const std::string& LayoutManagerPrivate::fontKeyOf(const PangoFontDescription* description,
                                                   const std::string& features) {
    for (const FontKey& known : fontKeys)
        if (known.features == features &&
            pango_font_description_equal(known.description.get(), description))
            return known.key;
    constexpr std::size_t kept = 8;
    // The entry added first goes, however recently it was used.
    if (fontKeys.size() >= kept)
        fontKeys.erase(fontKeys.begin());
    FontKey& added = fontKeys.emplace_back();
    // The caller's description belongs to a font that may go away with its attributes, so the
    // entry keeps its own copy.
    added.description.reset(pango_font_description_copy(description));
    added.features = features;
    char* text = pango_font_description_to_string(description);
    added.key = text;
    g_free(text);
    // The separator keeps the end of the description from running into the features.
    added.key += '\n';
    added.key += features;
    return added.key;
}

// Gives a key only when text, font, width, indent and alignment describe the paragraph well
// enough. Whatever else could change its lines must lead to nullopt here, or be added to the key
// and its hash.
std::optional<LayoutManagerPrivate::KnownLinesKey>
LayoutManagerPrivate::knownLinesKey(const ParagraphInput& input, const LineSettings& settings) {
    // Longer paragraphs repeat rarely, and their layouts cost more than a lookup anyway.
    constexpr std::int64_t shortText = 48;
    if (input.piece || input.continuation || input.textLength > shortText)
        return std::nullopt;
    const std::int64_t start = input.range.location;
    // Marked text at either end is laid out with the paragraph too, as in buildLayout(), but would
    // not show in the key's text.
    if (!markedText.empty() && markedIndex >= start && markedIndex <= start + input.textLength)
        return std::nullopt;
    const AttributeRuns& runs = storage->runs();
    const Font* font = nullptr;
    if (start < storage->length()) {
        const std::size_t run = runs.indexAt(start);
        // For text over 10 to 30, a run ending at 25 gives no key. An empty paragraph has no
        // characters to spread over several runs.
        if (input.textLength > 0 && runs.rangeOf(run).max() < start + input.textLength)
            return std::nullopt; // more than one run
        const AttributeDictionary& attributes = runs.attributesOf(run);
        if (input.textLength > 0 && attributes.contains(AttributeName::attachment))
            return std::nullopt;
        font = attributes.get<Font>(AttributeName::font);
    }
    KnownLinesKey key;
    key.text = storage->substring(Range(start, input.textLength));
    // Tab widths depend on the style's stops, which the key does not hold.
    if (key.text.find(u'\t') != std::u16string::npos)
        return std::nullopt;
    static const std::string noFeatures;
    key.font = fontKeyOf(font ? font->pangoDescription() : fontAt(start),
                         font ? font->fontFeatures() : noFeatures);
    key.width = settings.width;
    key.indent = settings.indent;
    key.alignment = input.style->alignment();
    return key;
}

// Finds the layout behind a record's lines: a current one from the cache, a cached one with its
// decorations read again, or a new one. Returns null for a record that is dirty, has no lines or
// no longer matches its paragraph's length. The cache owns the layout.
ParagraphLayout* LayoutManagerPrivate::layoutFor(std::size_t index) {
    ParagraphRecord& record = records[index];
    if (record.dirty || record.lines.empty())
        return nullptr;
    // 0 means no id yet. The id, not the index, is the cache key.
    if (record.layoutId == 0)
        record.layoutId = nextLayoutId++;
    ParagraphLayout* cached = cache.find(record.layoutId);
    if (cached && cached->decorationStamp() == decorationGeneration)
        return cached;
    ParagraphInput input = paragraphAt(startOf(index), record.more ? record.typesetLength : 0);
    if (record.more) {
        // The piece's layout is made of the same text as when it was laid out.
        input.piece = true;
        // The piece is cut at the text's end: with a typeset length of 5000 and 3000 units left,
        // it gets 3000.
        input.range.length = input.textLength =
            std::min(record.typesetLength, textLength() - input.range.location);
    } else if (input.range.length != record.length) {
        return nullptr;
    }
    // These are the values the record kept from typesetting; others could break the lines
    // elsewhere than the record says.
    LineSettings settings;
    settings.left = record.lines.front().textLeft;
    settings.width = record.layoutWidth;
    settings.indent = record.layoutIndent;
    Rect fragment = record.fragment.offsetBy(0, topOf(index));
    if (cached) {
        // Drawn in another appearance or with another look for links: the glyphs and lines
        // stay, only the colours and lines over them are read again.
        const std::u16string paragraph =
            storage->substring(Range(input.range.location, input.textLength));
        cached->setDecorations(paragraphRuns(input, paragraph, fragment, settings));
        // Without the new stamp the decorations would be read again at every request.
        cached->setDecorationStamp(decorationGeneration);
        return cached;
    }
    ++rebuildCount;
    return cache.insert(record.layoutId, buildLayout(input, fragment, settings));
}

// Touches no layout itself. Raising the generation, say from 3 to 4, makes layoutFor() renew each
// layout stamped 3 when it is next asked for.
void LayoutManagerPrivate::refreshAppearance(const Appearance& drawn) {
    if (drawn == appearance)
        return;
    // Colours are resolved into the layouts' decorations; geometry does not depend on them.
    appearance = drawn;
    ++decorationGeneration;
}

} // namespace platform
