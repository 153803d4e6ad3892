/*
 * Formats a range for streams: location 3, length 4 prints (3, 4).
 */
#include "platform/foundation/Range.hpp"

#include <ostream>

namespace platform {

std::ostream& operator<<(std::ostream& out, Range range) {
    return out << '(' << range.location << ", " << range.length << ')';
}

} // namespace platform
