#include "platform/foundation/Unicode.hpp"

#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace platform {
namespace {

constexpr UChar32 replacementCharacter = 0xFFFD;

void requireICULength(std::size_t length) {
    // ICU takes int32_t lengths.
    if (length > static_cast<std::size_t>(INT32_MAX / 3))
        throw std::length_error("text too long for conversion");
}

} // namespace

std::string utf8FromUTF16(std::u16string_view text) {
    requireICULength(text.size());
    // At most three bytes per UTF-16 unit (a surrogate pair gives four bytes for two units).
    std::string out(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), replacementCharacter, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::u16string utf16FromUTF8(std::string_view bytes) {
    std::u16string out;
    utf16FromUTF8(bytes, out);
    return out;
}

void utf16FromUTF8(std::string_view bytes, std::u16string& into) {
    // ASCII, most of nearly every text, maps byte for byte; only other text needs the converter.
    const bool isASCII = std::all_of(bytes.begin(), bytes.end(), [](char byte) {
        return static_cast<unsigned char>(byte) < 0x80;
    });
    if (isASCII) {
        // Not assign(first, last), which builds a temporary string from bytes of another type.
        into.resize(bytes.size());
        std::copy(bytes.begin(), bytes.end(), into.begin());
        return;
    }
    requireICULength(bytes.size());
    // Never more UTF-16 units than bytes.
    into.resize(bytes.size());
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(into.data(), static_cast<int32_t>(into.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), replacementCharacter, nullptr,
                         &status);
    into.resize(U_FAILURE(status) ? 0 : static_cast<std::size_t>(length));
}

} // namespace platform
