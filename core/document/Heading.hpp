#pragma once

#include "platform/foundation/Range.hpp"

#include <string>

namespace quillmere {

// One heading of a document, as its outline lists it and the reading view records it: the
// outline menu shows level and title, a jump shows the range, a heading link finds the slug.
struct Heading {
    int level = 1;        // 1 to 6
    std::u16string title; // the heading's plain text, trimmed; never empty
    // The heading in the text it was found in: the whole source (front matter included) for a
    // parse's outline; the rendered string, without the paragraph's line end, for a rendering.
    platform::Range range;
    // The slug unique within its rendering; empty in a parse's outline, which links nothing.
    std::u16string slug;

    friend bool operator==(const Heading&, const Heading&) = default;
};

} // namespace quillmere
