#pragma once
// The reading view's text container: as wide as the visible area plus a slack on each side,
// it squeezes every ordinary line fragment into the centred reading column. Paragraphs inside
// text blocks are left to their blocks, which place themselves in the same column.

#include "platform/text/TextContainer.hpp"

namespace quillmere {

class ColumnTextContainer : public platform::TextContainer {
public:
    explicit ColumnTextContainer(platform::Size size = {});

    // Column geometry in container coordinates, written by the column scroll view's tiling.
    double visibleWidth = 0; // width of the visible area of the scroll view
    double columnInset = 0;  // distance of the column from the visible area's left edge
    double edgeInset = 0;    // least distance content keeps from the visible area's edges
    double slack = 0;        // extra container width on each side of the visible area

    // The part of rect inside the reading column widened by padding on each side; never of
    // negative width.
    platform::Rect columnRect(platform::Rect rect, double padding) const;

    bool isSimpleRectangularTextContainer() const override;
    platform::Rect lineFragmentRect(platform::Rect proposed, std::int64_t characterIndex,
                                    platform::WritingDirection direction,
                                    platform::Rect* remaining) const override;
};

} // namespace quillmere
