/*
 * Builds the shared UTF-8 format on the first call; later calls return the same object.
 */
#include "core/document/TextFileFormat.hpp"

namespace quillmere {

const TextFileFormat& TextFileFormat::utf8() {
    static const TextFileFormat format(platform::StringEncoding::utf8(), false);
    return format;
}

} // namespace quillmere
