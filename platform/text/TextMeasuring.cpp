/*
 * Measures attributed text on Pango by pairing its UTF-8 form with a list of font and shape
 * attributes. Ranges count UTF-16 units but Pango counts bytes, so measureText builds one offset
 * table for the string, and each run looks up its byte positions there.
 */
#include "platform/text/TextMeasuring.hpp"

#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/TextAttachment.hpp"

namespace platform {

namespace {

constexpr char16_t attachmentCharacter = 0xFFFC;

void insertRunAttributes(PangoAttrList* list, const std::u16string& text,
                         const std::vector<unsigned>& offsets, const AttributeDictionary& attrs,
                         Range range) {
    const Font* font = attrs.get<Font>(AttributeName::font);
    // The last run reads the entry at the text's length, so the table needs one more entry than
    // there are units. In "éa" the run of "a", units 1 to 2, becomes bytes 2 to 3.
    insertFontAttributes(list, font ? *font : Font(), offsets[range.location],
                         offsets[range.max()]);
    const auto* attachment = attrs.get<std::shared_ptr<TextAttachment>>(AttributeName::attachment);
    if (!attachment || !*attachment)
        return;
    for (std::int64_t i = range.location; i < range.max(); ++i) {
        // The attribute may also cover ordinary characters; these keep their font's measure.
        if (text[i] == attachmentCharacter)
            insertAttachmentShape(list, **attachment, offsets[i], offsets[i + 1]);
    }
}

} // namespace

void insertAttachmentShape(PangoAttrList* list, const TextAttachment& attachment,
                           unsigned startByte, unsigned endByte) {
    const auto& cell = attachment.attachmentCell();
    const Size size = cell ? cell->cellSize() : Size{};
    const double bottom = cell ? -cell->cellBaselineOffset().y : 0; // below the baseline
    // Pango's y grows downward from the baseline: a cell 20 high with offset y -4 has bottom 4 and
    // top -16. Without a cell the shape takes no room.
    PangoRectangle logical{0, static_cast<int>((bottom - size.height) * PANGO_SCALE),
                           static_cast<int>(size.width * PANGO_SCALE),
                           static_cast<int>(size.height * PANGO_SCALE)};
    PangoAttribute* shape = pango_attr_shape_new(&logical, &logical);
    shape->start_index = startByte;
    shape->end_index = endByte;
    // The list takes ownership of the shape, which replaces any earlier shape over these bytes.
    pango_attr_list_change(list, shape);
}

Size measureText(const AttributedString& text) {
    const std::u16string& string = text.string();
    if (string.empty())
        return {};
    const std::vector<unsigned> offsets = utf8Offsets(string);
    PangoAttrListPtr attributes = newPangoAttributes();
    text.enumerateAttributes(
        Range(0, text.length()), [&](const AttributeDictionary& attrs, Range range, bool&) {
            insertRunAttributes(attributes.get(), string, offsets, attrs, range);
        });
    return measureUTF8(utf8FromUTF16(string), attributes.get());
}

Size measureText(std::u16string_view text, const AttributeDictionary& attributes) {
    return measureText(AttributedString(std::u16string(text), attributes));
}

} // namespace platform
