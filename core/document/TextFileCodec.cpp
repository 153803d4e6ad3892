#include "core/document/TextFileCodec.hpp"

#include "platform/foundation/StringEncodingDetector.hpp"

#include <array>

namespace quillmere {
namespace {

using platform::StringEncoding;

std::optional<TextFileCodec::Decoded> decodeByByteOrderMark(std::string_view bytes) {
    for (const TextFileCodec::ByteOrderMark& mark : TextFileCodec::byteOrderMarks()) {
        if (!bytes.starts_with(mark.bytes))
            continue;
        // A mark whose remainder does not decode decides nothing; the next row may fit.
        if (auto text = mark.encoding.decode(bytes.substr(mark.bytes.size())))
            return TextFileCodec::Decoded{std::move(*text), TextFileFormat(mark.encoding, true)};
    }
    return std::nullopt;
}

// The text with every unpaired surrogate replaced by U+FFFD: a surrogate on its own is no
// character, and no encoding can store it.
std::u16string withUnpairedSurrogatesReplaced(std::u16string_view text) {
    std::u16string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char16_t unit = out[i];
        if ((unit & 0xF800) != 0xD800)
            continue;
        const bool paired = unit < 0xDC00 && i + 1 < out.size() && (out[i + 1] & 0xFC00) == 0xDC00;
        if (paired)
            ++i;
        else
            out[i] = u'\uFFFD';
    }
    return out;
}

} // namespace

std::span<const TextFileCodec::ByteOrderMark> TextFileCodec::byteOrderMarks() {
    static const std::array<ByteOrderMark, 3> marks{{
        {StringEncoding::utf8(), "\xEF\xBB\xBF"},
        {StringEncoding::utf16LittleEndian(), "\xFF\xFE"},
        {StringEncoding::utf16BigEndian(), "\xFE\xFF"},
    }};
    return marks;
}

TextFileCodec::Decoded TextFileCodec::decode(std::string_view bytes) {
    if (auto decoded = decodeByByteOrderMark(bytes))
        return std::move(*decoded);
    // Valid UTF-8 is always UTF-8, even plain ASCII written in some other encoding.
    if (auto text = StringEncoding::utf8().decode(bytes))
        return {std::move(*text), TextFileFormat::utf8()};
    if (auto detection = platform::StringEncodingDetector::detect(bytes))
        return {std::move(detection->text), TextFileFormat(std::move(detection->encoding), false)};
    // Every byte is a Latin-1 character, so this always succeeds.
    const StringEncoding& latin1 = StringEncoding::isoLatin1();
    return {latin1.decode(bytes).value_or(std::u16string()), TextFileFormat(latin1, false)};
}

TextFileCodec::Encoded TextFileCodec::encode(std::u16string_view text,
                                             const TextFileFormat& format) {
    std::optional<std::string> converted = format.encoding.encode(text);
    if (!converted) {
        // Every character fits UTF-8; only unpaired surrogates do not, in any encoding.
        converted = StringEncoding::utf8().encode(text);
        if (!converted)
            converted = StringEncoding::utf8().encode(withUnpairedSurrogatesReplaced(text));
        return {std::move(converted).value_or(std::string()), TextFileFormat::utf8()};
    }
    std::string data;
    if (format.hasByteOrderMark) {
        for (const ByteOrderMark& mark : byteOrderMarks()) {
            if (mark.encoding == format.encoding) {
                data.reserve(mark.bytes.size() + converted->size());
                data += mark.bytes;
                break;
            }
        }
    }
    if (data.empty())
        return {std::move(*converted), format};
    data += *converted;
    return {std::move(data), format};
}

} // namespace quillmere
