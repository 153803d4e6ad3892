/*
 * Cuts the line fragments the base class proposes down to the reading column, but leaves those of
 * paragraphs in text blocks as proposed.
 */
#include "core/layout/ColumnTextContainer.hpp"

#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextStorage.hpp"

#include <algorithm>

namespace quillmere {

using platform::Rect;

ColumnTextContainer::ColumnTextContainer(platform::Size size) : TextContainer(size) {}

Rect ColumnTextContainer::columnRect(Rect rect, double padding) const {
    double left = std::max(rect.minX(), slack + columnInset - padding);
    // With visibleWidth 800, columnInset 100, slack 50 and padding 5, a rect from 0 to 900 becomes
    // 145 to 755. The inner max keeps the right edge from passing left of the inset when the view
    // is narrower than two insets.
    double right =
        std::min(rect.maxX(), std::max(columnInset, visibleWidth - columnInset) + slack + padding);
    double width = right - left > 0 ? right - left : 0;
    return Rect(left, rect.minY(), width, rect.height());
}

bool ColumnTextContainer::isSimpleRectangularTextContainer() const { return false; }

namespace {

// Whether the paragraph at index lies in text blocks, which place it themselves.
bool isInTextBlock(const platform::TextContainer& container, std::int64_t index) {
    platform::LayoutManager* layoutManager = container.layoutManager();
    platform::TextStorage* storage = layoutManager ? layoutManager->textStorage() : nullptr;
    // An index at the end of the text has no character to read attributes from, so its line counts
    // as ordinary.
    if (!storage || index < 0 || index >= storage->length())
        return false;
    auto style =
        storage->attribute(platform::AttributeName::paragraphStyle, index).paragraphStyle();
    return style && !style->textBlocks().empty();
}

} // namespace

Rect ColumnTextContainer::lineFragmentRect(Rect proposed, std::int64_t characterIndex,
                                           platform::WritingDirection direction,
                                           Rect* remaining) const {
    Rect rect = TextContainer::lineFragmentRect(proposed, characterIndex, direction, remaining);
    if (isInTextBlock(*this, characterIndex))
        return rect;
    // Clears what the base call reported as left over, so the space beside the column is not
    // offered as remaining.
    if (remaining)
        *remaining = Rect::zero();
    return columnRect(rect, lineFragmentPadding());
}

} // namespace quillmere
