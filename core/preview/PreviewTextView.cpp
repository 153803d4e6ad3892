#include "core/preview/PreviewTextView.hpp"

#include "core/layout/ColumnTextContainer.hpp"
#include "platform/foundation/MainThread.hpp"

namespace quillmere {

using platform::Point;
using platform::Rect;

PreviewTextView::PreviewTextView(Rect frame, std::shared_ptr<platform::TextContainer> container)
    : TextView(frame, std::move(container)) {
    platform::checkMainThread("PreviewTextView::PreviewTextView");
}

PreviewTextView::PreviewTextView(Rect frame) : TextView(frame) {
    platform::checkMainThread("PreviewTextView::PreviewTextView");
}

Point PreviewTextView::textContainerOrigin() const {
    platform::checkMainThread("PreviewTextView::textContainerOrigin");
    const auto* column = dynamic_cast<const ColumnTextContainer*>(textContainer());
    const double slack = column ? column->slack : 0;
    return Point(textContainerInset().width - slack, textContainerInset().height);
}

const RenderedTable* PreviewTextView::table(std::int64_t characterIndex) const {
    for (const RenderedTable& candidate : tables)
        if (candidate.range.location <= characterIndex && characterIndex < candidate.range.max())
            return &candidate;
    return nullptr;
}

void PreviewTextView::revealSelectionInTable() {}

void PreviewTextView::didCompleteLayout(platform::LayoutManager&, platform::TextContainer*, bool) {
    platform::requireMainThread("PreviewTextView::didCompleteLayout");
    setNeedsLayout(true);
}

} // namespace quillmere
