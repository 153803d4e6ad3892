#pragma once

#include "platform/foundation/URL.hpp"

#include <optional>
#include <span>
#include <string>
#include <variant>

namespace quillmere {

// The arguments of the preview program:
//
//     quillmere-preview [--width W] [--height H] FILE
//     quillmere-preview --png OUT [--width W] [--height H] [--dark] FILE
//
// FILE is a path or a file: URI (file browsers hand either to thumbnailers). Without --png the
// preview opens in a window of W × H points (the view's own size when not given); with it, the
// preview is drawn into a PNG of exactly W × H pixels (256 × 256 when not given), in the dark
// appearance with --dark. "--name=value" works as well as "--name value".
struct PreviewCommandLine {
    static constexpr int defaultPictureEdge = 256; // pixels

    platform::URL file;
    std::optional<std::string> pngPath;
    std::optional<int> width;  // points in a window, pixels in a picture; 1 ... 16384
    std::optional<int> height; // likewise
    bool isDark = false;

    // A sentence for standard error when the arguments make no sense.
    struct Error {
        std::string message;
    };
    // args without the program name.
    static std::variant<PreviewCommandLine, Error> parse(std::span<const std::string> args);

    // Whether the arguments ask for the usage text (--help or -h before any "--").
    static bool asksForHelp(std::span<const std::string> args);
    static const char* usage();
};

} // namespace quillmere
