// The text view on paper: where pages end.

#include "platform/text/LayoutManager.hpp"
#include "platform/views/TextView.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

void TextView::beginDocument() { layOutToEnd(); }

double TextView::adjustPageHeight(double top, double proposedBottom, double limit) const {
    LayoutManager* manager = layoutManager();
    if (!manager || !container_)
        return proposedBottom;
    const double originY = textContainerOrigin().y;
    // A bottom this close under a line's edge counts as on it (rounding of the line heights).
    constexpr double tolerance = 0.01;
    double bottom = proposedBottom;
    // Moving the cut up to a line's top may cut a line beside it (another cell of a table
    // row) that starts higher: repeat until no line is cut. Each round moves the cut up.
    for (int round = 0; round < 64; ++round) {
        const double y = bottom - originY;
        const Rect band(0, y - tolerance, container_->size().width, 2 * tolerance);
        const Range glyphs = manager->glyphRange(band);
        double cut = y;
        manager->enumerateLineFragments(glyphs, [&](Rect, Rect used, TextContainer*, Range, bool&) {
            if (used.minY() < y - tolerance && used.maxY() > y + tolerance)
                cut = std::min(cut, used.minY());
        });
        if (cut >= y)
            break;
        const double moved = cut + originY;
        // A line taller than the page (or starting above the allowed limit) cannot move whole
        // to the next page: cut it where the paper ends.
        if (moved <= top || moved < limit)
            return proposedBottom;
        bottom = moved;
    }
    return bottom;
}

} // namespace platform
