#include "platform/foundation/StringEncodingDetector.hpp"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace platform {
namespace {

struct DetectorCloser {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};
using DetectorHandle = std::unique_ptr<UCharsetDetector, DetectorCloser>;

// ICU lists nearly every encoding it knows for any input, most with a confidence of 10 or less
// (both UTF-16 forms always appear at 10, and random bytes reach about 12). A realistic text in
// a single-byte encoding scores 25 to 85 and one in a multi-byte encoding far more, so guesses
// below 20 are dropped and the caller's fallback decides.
constexpr int32_t minimumConfidence = 20;
// Without a byte-order mark, UTF-16 or UTF-32 turn almost any buffer into some text; ICU only
// scores them high when the zero bytes fall in the pattern of mostly ASCII text.
constexpr int32_t minimumWideConfidence = 50;

bool isWideUnicode(std::string_view name) {
    return name.starts_with("UTF-16") || name.starts_with("UTF-32");
}

bool isPlausible(const UCharsetMatch* match) {
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucsdet_getName(match, &status);
    const int32_t confidence = ucsdet_getConfidence(match, &status);
    if (U_FAILURE(status) || name == nullptr)
        return false;
    return confidence >= (isWideUnicode(name) ? minimumWideConfidence : minimumConfidence);
}

// The candidate's text when it decodes the bytes strictly and gives the same bytes back:
// some converters map several byte sequences to one character, and a file read that way would
// change on its next save without an edit.
std::optional<StringEncodingDetector::Detection> tryCandidate(const UCharsetMatch* match,
                                                              std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucsdet_getName(match, &status);
    if (U_FAILURE(status) || name == nullptr)
        return std::nullopt;
    std::optional<StringEncoding> encoding = StringEncoding::named(name);
    if (!encoding)
        return std::nullopt;
    std::optional<std::u16string> text = encoding->decode(bytes);
    if (!text || encoding->encode(*text) != bytes)
        return std::nullopt;
    return StringEncodingDetector::Detection{std::move(*encoding), std::move(*text)};
}

} // namespace

std::optional<StringEncodingDetector::Detection>
StringEncodingDetector::detect(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    DetectorHandle detector(ucsdet_open(&status));
    if (U_FAILURE(status))
        return std::nullopt;
    // The statistics settle long before the end of a large file; every candidate is still
    // checked against the whole buffer.
    const auto sampleLength = static_cast<int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    ucsdet_setText(detector.get(), bytes.data(), sampleLength, &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status) || matches == nullptr)
        return std::nullopt;
    // Matches come most confident first.
    for (int32_t i = 0; i < count; ++i) {
        if (!isPlausible(matches[i]))
            continue;
        if (auto detection = tryCandidate(matches[i], bytes))
            return detection;
    }
    return std::nullopt;
}

} // namespace platform
