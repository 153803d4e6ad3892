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

// UTF-16 without a mark whose bytes also read as UTF-8: text of Latin letters in UTF-16 is ASCII
// with a NUL beside every character, which UTF-8 accepts. Such a buffer is taken as UTF-16 when
// the NULs fall into one byte of the code units (the high byte: little-endian when they sit at
// odd offsets, big-endian at even ones) in at least half of the units and more often than into
// the other byte, and when the whole buffer decodes as UTF-16 in that order and encodes back to
// the same bytes. A UTF-8 text holding a few NULs meets none of this and stays UTF-8.
std::optional<TextFileCodec::Decoded> decodeAsUnmarkedUTF16(std::string_view bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes.find('\0') == std::string_view::npos)
        return std::nullopt;
    std::size_t nulsAtEven = 0;
    std::size_t nulsAtOdd = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        nulsAtEven += bytes[i] == '\0';
        nulsAtOdd += bytes[i + 1] == '\0';
    }
    const std::size_t units = bytes.size() / 2;
    const StringEncoding* encoding = nullptr;
    if (nulsAtOdd * 2 >= units && nulsAtOdd > nulsAtEven)
        encoding = &StringEncoding::utf16LittleEndian();
    else if (nulsAtEven * 2 >= units && nulsAtEven > nulsAtOdd)
        encoding = &StringEncoding::utf16BigEndian();
    if (!encoding)
        return std::nullopt;
    std::optional<std::u16string> text = encoding->decode(bytes);
    if (!text || encoding->encode(*text) != bytes)
        return std::nullopt;
    return TextFileCodec::Decoded{std::move(*text), TextFileFormat(*encoding, false)};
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
    // Valid UTF-8 is UTF-8, even plain ASCII written in some other encoding; only UTF-16 that
    // happens to be valid UTF-8 as well is read as what it is.
    if (auto text = StringEncoding::utf8().decode(bytes)) {
        if (auto utf16 = decodeAsUnmarkedUTF16(bytes))
            return std::move(*utf16);
        return {std::move(*text), TextFileFormat::utf8()};
    }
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
