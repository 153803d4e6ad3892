#include "platform/foundation/StringEncoding.hpp"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

namespace platform {
namespace {

// ICU takes int32_t lengths; very large buffers are converted in pieces of at most this many
// bytes (UTF-8 in) or UTF-16 units (UTF-8 out, at most three bytes each).
constexpr std::size_t utf8DecodeChunk = std::size_t{1} << 30;
constexpr std::size_t utf8EncodeChunk = std::size_t{1} << 28;

bool isUTF8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
bool isLeadSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
bool isTrailSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

// Whether every surrogate in the text belongs to a pair.
bool hasOnlyPairedSurrogates(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if ((unit & 0xF800) != 0xD800)
            continue;
        if (!isLeadSurrogate(unit) || i + 1 >= text.size() || !isTrailSurrogate(text[i + 1]))
            return false;
        ++i;
    }
    return true;
}

// Drops the spare capacity of a converted text when it is large (text with many multi-byte
// characters), so a decoded document does not hold up to three times its size.
void releaseSpareCapacity(std::u16string& text) {
    if (text.capacity() - text.size() > text.size() / 4 + 4096)
        text.shrink_to_fit();
}

std::optional<std::u16string> decodeUTF8(std::string_view bytes) {
    // Never more UTF-16 units than bytes.
    std::u16string out(bytes.size(), u'\0');
    std::size_t written = 0;
    while (!bytes.empty()) {
        std::size_t take = std::min(bytes.size(), utf8DecodeChunk);
        // Cut a very large buffer before a lead byte, never inside a sequence (a sequence has
        // at most three continuation bytes; more is invalid on either side of the cut).
        for (int i = 0; i < 3 && take < bytes.size() && isUTF8Continuation(bytes[take]); ++i)
            --take;
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        // U_SENTINEL as substitute: stop at the first ill-formed sequence instead of replacing.
        u_strFromUTF8WithSub(
            out.data() + written,
            static_cast<int32_t>(std::min<std::size_t>(out.size() - written, INT32_MAX)), &length,
            bytes.data(), static_cast<int32_t>(take), U_SENTINEL, nullptr, &status);
        if (U_FAILURE(status))
            return std::nullopt;
        written += static_cast<std::size_t>(length);
        bytes.remove_prefix(take);
    }
    out.resize(written);
    releaseSpareCapacity(out);
    return out;
}

std::size_t utf8Length(std::u16string_view text) {
    std::size_t length = 0;
    for (char16_t unit : text)
        length += unit < 0x80 ? 1 : unit < 0x800 || (unit & 0xF800) == 0xD800 ? 2 : 3;
    return length;
}

std::optional<std::string> encodeUTF8(std::u16string_view text) {
    std::string out(utf8Length(text), '\0');
    std::size_t written = 0;
    while (!text.empty()) {
        std::size_t take = std::min(text.size(), utf8EncodeChunk);
        if (take < text.size() && isLeadSurrogate(text[take - 1]))
            --take;
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        // Without a substitute, an unpaired surrogate fails the conversion.
        u_strToUTF8(out.data() + written,
                    static_cast<int32_t>(std::min<std::size_t>(out.size() - written, INT32_MAX)),
                    &length, text.data(), static_cast<int32_t>(take), &status);
        if (U_FAILURE(status))
            return std::nullopt;
        written += static_cast<std::size_t>(length);
        text.remove_prefix(take);
    }
    out.resize(written);
    return out;
}

enum class ByteOrder { littleEndian, bigEndian };

std::optional<std::u16string> decodeUTF16(std::string_view bytes, ByteOrder order) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t high = order == ByteOrder::bigEndian ? 0 : 1;
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(data[2 * i + high] << 8 | data[2 * i + (1 - high)]);
    if (!hasOnlyPairedSurrogates(out))
        return std::nullopt;
    return out;
}

std::optional<std::string> encodeUTF16(std::u16string_view text, ByteOrder order) {
    if (!hasOnlyPairedSurrogates(text))
        return std::nullopt;
    const std::size_t high = order == ByteOrder::bigEndian ? 0 : 1;
    std::string out(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[2 * i + high] = static_cast<char>(text[i] >> 8);
        out[2 * i + (1 - high)] = static_cast<char>(text[i] & 0xFF);
    }
    return out;
}

std::u16string decodeLatin1(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), out.begin(), [](char byte) {
        return static_cast<char16_t>(static_cast<unsigned char>(byte));
    });
    return out;
}

std::optional<std::string> encodeLatin1(std::u16string_view text) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] > 0xFF)
            return std::nullopt;
        out[i] = static_cast<char>(text[i]);
    }
    return out;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first byte sequence or character it cannot convert, and uses
// no fallback mappings (which would not convert back to the same bytes).
ConverterHandle openStrictConverter(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterHandle converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status))
        return nullptr;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    ucnv_setFallback(converter.get(), false);
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

// ICU converts at most about 2^30 bytes or units in one call; larger buffers go in pieces.
constexpr std::size_t converterPiece = std::size_t{1} << 29;

// Runs one strict conversion direction of the converter over the whole source, growing the
// output as needed. `step` is ucnv_toUnicode or ucnv_fromUnicode.
template <typename Out, typename In, typename Step>
bool convertAll(UConverter* converter, Step step, std::basic_string_view<In> input, Out& out) {
    const In* source = input.data();
    const In* const end = source + input.size();
    std::size_t written = 0;
    do {
        const In* const pieceEnd = source + std::min<std::size_t>(end - source, converterPiece);
        const bool flush = pieceEnd == end;
        for (;;) {
            if (written == out.size())
                out.resize(out.size() * 2);
            const std::size_t room = std::min(out.size() - written, converterPiece);
            auto* target = out.data() + written;
            UErrorCode status = U_ZERO_ERROR;
            step(converter, &target, target + room, &source, pieceEnd, nullptr, flush, &status);
            written = static_cast<std::size_t>(target - out.data());
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                if (written + 4 > out.size())
                    out.resize(out.size() * 2);
                continue;
            }
            if (U_FAILURE(status))
                return false;
            break;
        }
    } while (source != end);
    out.resize(written);
    return true;
}

std::optional<std::u16string> decodeWithConverter(const std::string& name, std::string_view bytes) {
    ConverterHandle converter = openStrictConverter(name);
    if (!converter)
        return std::nullopt;
    // Most encodings give at most one UTF-16 unit per byte; the buffer grows when not.
    std::u16string out(bytes.size() + 16, u'\0');
    if (!convertAll(converter.get(), ucnv_toUnicode, bytes, out))
        return std::nullopt;
    releaseSpareCapacity(out);
    return out;
}

std::optional<std::string> encodeWithConverter(const std::string& name, std::u16string_view text) {
    ConverterHandle converter = openStrictConverter(name);
    if (!converter)
        return std::nullopt;
    std::string out(text.size() + 16, '\0');
    if (!convertAll(converter.get(), ucnv_fromUnicode, text, out))
        return std::nullopt;
    return out;
}

} // namespace

const StringEncoding& StringEncoding::utf8() {
    static const StringEncoding encoding(Kind::utf8, "UTF-8");
    return encoding;
}

const StringEncoding& StringEncoding::utf16LittleEndian() {
    static const StringEncoding encoding(Kind::utf16LittleEndian, "UTF-16LE");
    return encoding;
}

const StringEncoding& StringEncoding::utf16BigEndian() {
    static const StringEncoding encoding(Kind::utf16BigEndian, "UTF-16BE");
    return encoding;
}

const StringEncoding& StringEncoding::isoLatin1() {
    static const StringEncoding encoding(Kind::isoLatin1, "ISO-8859-1");
    return encoding;
}

StringEncoding::Kind StringEncoding::kindOfConverter(std::string_view canonicalName) {
    for (const StringEncoding* known :
         {&utf8(), &utf16LittleEndian(), &utf16BigEndian(), &isoLatin1()}) {
        if (known->name_ == canonicalName)
            return known->kind_;
    }
    return Kind::converter;
}

std::optional<StringEncoding> StringEncoding::named(std::string_view name) {
    // An empty name would open ICU's default converter, and options after a comma change
    // what a converter does without changing its name.
    if (name.empty() || name.find_first_of(std::string_view(",\0", 2)) != std::string_view::npos)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    ConverterHandle converter(ucnv_open(std::string(name).c_str(), &status));
    if (U_FAILURE(status))
        return std::nullopt;
    const char* canonical = ucnv_getName(converter.get(), &status);
    if (U_FAILURE(status) || canonical == nullptr)
        return std::nullopt;
    return StringEncoding(kindOfConverter(canonical), canonical);
}

std::optional<std::u16string> StringEncoding::decode(std::string_view bytes) const {
    switch (kind_) {
    case Kind::utf8:
        return decodeUTF8(bytes);
    case Kind::utf16LittleEndian:
        return decodeUTF16(bytes, ByteOrder::littleEndian);
    case Kind::utf16BigEndian:
        return decodeUTF16(bytes, ByteOrder::bigEndian);
    case Kind::isoLatin1:
        return decodeLatin1(bytes);
    case Kind::converter:
        break;
    }
    return decodeWithConverter(name_, bytes);
}

std::optional<std::string> StringEncoding::encode(std::u16string_view text) const {
    switch (kind_) {
    case Kind::utf8:
        return encodeUTF8(text);
    case Kind::utf16LittleEndian:
        return encodeUTF16(text, ByteOrder::littleEndian);
    case Kind::utf16BigEndian:
        return encodeUTF16(text, ByteOrder::bigEndian);
    case Kind::isoLatin1:
        return encodeLatin1(text);
    case Kind::converter:
        break;
    }
    if (!hasOnlyPairedSurrogates(text))
        return std::nullopt;
    return encodeWithConverter(name_, text);
}

} // namespace platform
