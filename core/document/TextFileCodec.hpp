#pragma once

#include "core/document/TextFileFormat.hpp"

#include <span>
#include <string>
#include <string_view>

namespace quillmere {

// Turns the bytes of a whole file into text and back, remembering the encoding and byte-order
// mark so that a document is written the way it was read. Neither direction fails, and line
// endings pass through untouched both ways. Stateless; any thread.
class TextFileCodec {
public:
    struct ByteOrderMark {
        platform::StringEncoding encoding;
        std::string_view bytes;
    };

    struct Decoded {
        std::u16string text;
        TextFileFormat format; // the form the bytes were read in
    };

    struct Encoded {
        std::string data;
        TextFileFormat format; // the form actually written; the caller keeps it from now on
    };

    TextFileCodec() = delete;

    // The marks that decide a file's encoding, in the order both directions consult them:
    // UTF-8, UTF-16 little-endian, UTF-16 big-endian. Built once; any thread.
    static std::span<const ByteOrderMark> byteOrderMarks();

    // The text of a file and the format it was read in. Always yields a text: bytes that no
    // encoding explains are read as ISO Latin-1, one character per byte.
    static Decoded decode(std::string_view bytes);

    // The bytes of the text in the given format. A text the format's encoding cannot hold is
    // written as UTF-8 without a mark, and the returned format says so.
    static Encoded encode(std::u16string_view text, const TextFileFormat& format);
};

} // namespace quillmere
