/*
 * Holds the geometry lines are laid out in and tells the layout manager, when one is set, of a new
 * size or padding, so that the text is laid out again.
 */
#include "platform/text/TextContainer.hpp"

#include "platform/text/LayoutManager.hpp"

#include <algorithm>

namespace platform {

TextContainer::TextContainer(Size size) : size_(size) {}

TextContainer::~TextContainer() = default;

void TextContainer::setSize(Size size) {
    // An equal size returns here, so setting it repeatedly costs no new layout.
    if (size == size_)
        return;
    size_ = size;
    if (layoutManager_)
        layoutManager_->textContainerChangedGeometry();
}

void TextContainer::setLineFragmentPadding(double padding) {
    if (padding == lineFragmentPadding_)
        return;
    lineFragmentPadding_ = padding;
    if (layoutManager_)
        layoutManager_->textContainerChangedGeometry();
}

bool TextContainer::isSimpleRectangularTextContainer() const { return true; }

Rect TextContainer::lineFragmentRect(Rect proposed, std::int64_t, WritingDirection,
                                     Rect* remaining) const {
    if (remaining)
        *remaining = Rect::zero();
    // With width 200, a proposal from -10 to 250 becomes 0 to 200; one from 220 to 300 has both
    // edges at 200 and so no width.
    double left = std::clamp(proposed.minX(), 0.0, size_.width);
    double right = std::clamp(proposed.maxX(), 0.0, size_.width);
    return Rect(left, proposed.minY(), std::max(0.0, right - left), proposed.height());
}

} // namespace platform
