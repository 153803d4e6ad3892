// The text-file codec on any bytes: decoding never fails, and the text written back in the format
// it was read in is the very same bytes. Then any text in any format: encoding never fails, the
// format it reports is the asked one or plain UTF-8, and a text written with a byte-order mark
// reads back as the same text in the same format.

#include "core/document/TextFileCodec.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using platform::StringEncoding;
using quillmere::TextFileCodec;
using quillmere::TextFileFormat;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "TextFileCodecFuzzer: %s\n", what);
        std::abort();
    }
}

bool hasUnpairedSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if ((unit & 0xF800) != 0xD800)
            continue;
        if (unit >= 0xDC00 || i + 1 == text.size() || (text[i + 1] & 0xFC00) != 0xDC00)
            return true;
        ++i;
    }
    return false;
}

// Bytes → text → the same bytes.
void checkBytesRoundTrip(std::string_view bytes) {
    const TextFileCodec::Decoded decoded = TextFileCodec::decode(bytes);
    const TextFileCodec::Encoded encoded = TextFileCodec::encode(decoded.text, decoded.format);
    require(encoded.data == bytes, "re-encoded bytes differ from the bytes read");
    require(encoded.format == decoded.format, "re-encoding changed the format");
}

// The formats a text may be asked to be written in: every mark, and encodings without one.
TextFileFormat formatNumbered(std::uint8_t number) {
    switch (number % 7) {
    case 0:
        return TextFileFormat::utf8();
    case 1:
        return TextFileFormat(StringEncoding::utf8(), true);
    case 2:
        return TextFileFormat(StringEncoding::utf16LittleEndian(), true);
    case 3:
        return TextFileFormat(StringEncoding::utf16BigEndian(), true);
    case 4:
        return TextFileFormat(StringEncoding::isoLatin1(), false);
    case 5:
        return TextFileFormat(
            StringEncoding::named("windows-1252").value_or(StringEncoding::utf8()), false);
    default:
        return TextFileFormat(StringEncoding::named("Shift_JIS").value_or(StringEncoding::utf8()),
                              false);
    }
}

// Text → bytes in a format → (with a mark) the same text.
void checkTextRoundTrip(std::u16string_view text, const TextFileFormat& format) {
    const TextFileCodec::Encoded encoded = TextFileCodec::encode(text, format);
    require(encoded.format == format || encoded.format == TextFileFormat::utf8(),
            "encoding reported a format that was neither asked for nor the fallback");
    checkBytesRoundTrip(encoded.data);
    if (encoded.format.hasByteOrderMark && !hasUnpairedSurrogate(text)) {
        const TextFileCodec::Decoded decoded = TextFileCodec::decode(encoded.data);
        require(decoded.text == text, "a text written with a mark read back differently");
        require(decoded.format == encoded.format, "a text written with a mark changed format");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkBytesRoundTrip(bytes);
    if (size > 0) {
        // The rest of the input as UTF-16 units, in the format its first byte names.
        std::u16string text((size - 1) / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8);
        checkTextRoundTrip(text, formatNumbered(data[0]));
    }
    return 0;
}
