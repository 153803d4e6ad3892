#pragma once

#include "platform/foundation/StringEncoding.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Guesses the encoding of bytes that carry no label, with ICU's statistical charset detection.
// A guess is only ever answered together with the text it gives; no conversion is lossy.
class StringEncodingDetector {
public:
    struct Detection {
        StringEncoding encoding;
        std::u16string text;
    };

    StringEncodingDetector() = delete;

    // The most likely encoding that decodes the whole buffer strictly and encodes the text back
    // to exactly the same bytes, or nothing when no plausible candidate does.
    static std::optional<Detection> detect(std::string_view bytes);
};

} // namespace platform
