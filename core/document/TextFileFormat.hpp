#pragma once

#include "platform/foundation/StringEncoding.hpp"

namespace quillmere {

// How a text file was stored: its encoding and whether its bytes begin with a byte-order mark.
// A document keeps the format it was read in and hands it back when it saves.
struct TextFileFormat {
    TextFileFormat(platform::StringEncoding encoding, bool hasByteOrderMark)
        : encoding(std::move(encoding)), hasByteOrderMark(hasByteOrderMark) {}

    // UTF-8 without a mark: the format of every new document. Built once; any thread.
    static const TextFileFormat& utf8();

    bool operator==(const TextFileFormat&) const = default;

    platform::StringEncoding encoding;
    bool hasByteOrderMark;
};

} // namespace quillmere
