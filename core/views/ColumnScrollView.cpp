#include "core/views/ColumnScrollView.hpp"

#include "core/layout/ColumnTextContainer.hpp"
#include "core/layout/QuillmereLayoutManager.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/TextView.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmere {

using platform::ClipView;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::TextContainer;
using platform::TextView;

ColumnScrollView::ColumnScrollView(Rect frame) : ScrollView(frame) { platform::checkMainThread(); }

void ColumnScrollView::setMaxContentWidth(double width) {
    maxContentWidth_ = width;
    setNeedsLayout(true);
}

double ColumnScrollView::columnInset(double visibleWidth) const {
    // Both margins are this inset, so flooring keeps them on whole points and gives the column
    // whatever is left: a centred column may be a point or two wider than maxContentWidth.
    return std::max(minHorizontalInset, std::floor((visibleWidth - maxContentWidth_) * 0.5));
}

void ColumnScrollView::tile() {
    platform::checkMainThread();
    ScrollView::tile();
    const auto textView = std::dynamic_pointer_cast<TextView>(documentView());
    if (!textView)
        return;
    TextContainer* container = textView->textContainer();
    const double padding = container ? container->lineFragmentPadding() : 0;
    const double width = contentSize().width;
    const double inset = columnInset(width);

    if (auto* column = dynamic_cast<ColumnTextContainer*>(container)) {
        const Size wantedInset(0, verticalInset);
        const bool fieldsMatch = column->visibleWidth == width && column->columnInset == inset &&
                                 column->edgeInset == minHorizontalInset &&
                                 column->slack == containerSlack;
        // The container's size is not compared here: only the geometry the column gives.
        if (fieldsMatch && textView->textContainerInset() == wantedInset)
            return;
        const double target = width + 2 * containerSlack;
        changePinned([&] {
            if (!fieldsMatch || column->size().width != target) {
                column->visibleWidth = width;
                column->columnInset = inset;
                column->edgeInset = minHorizontalInset;
                column->slack = containerSlack;
                // Exactly one of the two: either lays the text out again, once.
                if (column->size().width != target)
                    column->setSize(Size(target, column->size().height));
                else if (auto* layoutManager = column->layoutManager())
                    layoutManager->textContainerChangedGeometry();
            }
            if (textView->textContainerInset() != wantedInset)
                textView->setTextContainerInset(wantedInset);
        });
        return;
    }

    // The text system indents every line by the padding, so the inset leaves it out: the
    // editor's text then starts exactly at the column's edge.
    const Size wanted(std::max(0.0, inset - padding), verticalInset);
    if (textView->textContainerInset() == wanted)
        return;
    changePinned([&] { textView->setTextContainerInset(wanted); });
}

template <class Change> void ColumnScrollView::changePinned(Change&& change) {
    const auto clip = contentView();
    // No nesting; and a document scrolled further down than the top margin is left where the
    // platform puts it.
    if (pinsTop_ || clip->bounds().minY() > verticalInset) {
        change();
        return;
    }
    pinsTop_ = true;
    change();
    pinsTop_ = false;
    scrollToTopAfterPinning();
}

void ColumnScrollView::scrollToTopAfterPinning() {
    const auto clip = contentView();
    if (clip->bounds().minY() == 0)
        return;
    clip->scrollToPoint(Point(clip->bounds().minX(), 0));
    reflectScrolledClipView(*clip);
}

void ColumnScrollView::scrollClipView(ClipView& clip, Point point) {
    platform::checkMainThread();
    if (!pinsTop_)
        point.y = settleEstimatedEnd(clip, point.y);
    ScrollView::scrollClipView(clip, Point(point.x, pinsTop_ ? 0 : point.y));
}

double ColumnScrollView::settleEstimatedEnd(const ClipView& clip, double y) {
    const auto textView = std::dynamic_pointer_cast<TextView>(documentView());
    if (!textView || !textView->isHeightEstimated() || &clip != contentView().get())
        return y;
    // Only a scroll to (or past) the end of the estimated height needs the real end.
    const auto end = [&] { return textView->frame().maxY() - clip.bounds().height(); };
    const double estimatedEnd = end();
    if (y < estimatedEnd - 0.5)
        return y;
    // Text laid out ahead of the text above it (a heading scrolled to, far down) keeps its
    // place when the text after it is laid out: only the end comes nearer or goes farther.
    platform::LayoutManager* layoutManager = textView->layoutManager();
    const bool laidOutAtTop =
        layoutManager && layoutManager->estimatedTextBottom() >= 0 &&
        !layoutManager->isHeightEstimatedAt(y - textView->textContainerOrigin().y);
    // The end of the text, not all of it: what lies between may stay estimated.
    textView->layOutEndOfText();
    if (laidOutAtTop)
        return std::min(y, end());
    // The same distance from the end: a scroll to the end reaches the text's real end.
    return y + (end() - estimatedEnd);
}

void ColumnScrollView::setFrameSize(Size size) {
    platform::checkMainThread();
    // Not through changePinned: the base class tiles, and that tile must not pin again.
    if (pinsTop_ || contentView()->bounds().minY() > verticalInset) {
        ScrollView::setFrameSize(size);
        return;
    }
    pinsTop_ = true;
    ScrollView::setFrameSize(size);
    pinsTop_ = false;
    scrollToTopAfterPinning();
}

ScrollingTextView<TextView>
makeScrollingTextView(const std::shared_ptr<platform::TextStorage>& storage, TextColumn column,
                      TextViewMaker makeView, Rect frame) {
    platform::checkMainThread();
    constexpr double largest = std::numeric_limits<double>::max();
    auto layoutManager = std::make_shared<QuillmereLayoutManager>();
    // A storage is shown by at most the one view built last.
    const auto managers = storage->layoutManagers(); // a copy: removing edits the list
    for (const auto& manager : managers)
        storage->removeLayoutManager(manager);
    storage->addLayoutManager(layoutManager);

    auto scrollView = std::make_shared<ColumnScrollView>(frame);
    scrollView->setHasVerticalScroller(true);
    scrollView->setHasHorizontalScroller(false);
    scrollView->setBorderType(platform::BorderType::noBorder);
    const Size content = scrollView->contentSize();

    std::shared_ptr<TextContainer> container;
    if (column == TextColumn::reading) {
        container = std::make_shared<ColumnTextContainer>(Size(content.width, largest));
        container->setWidthTracksTextView(false);
    } else {
        container = std::make_shared<TextContainer>(Size(content.width, largest));
        container->setWidthTracksTextView(true);
    }
    layoutManager->addTextContainer(container);

    std::shared_ptr<TextView> textView =
        makeView(Rect(0, 0, content.width, content.height), container);
    scrollView->setDocumentView(textView);
    textView->setMinSize(Size(0, 0));
    textView->setMaxSize(Size(largest, largest));
    textView->setVerticallyResizable(true);
    textView->setAutoresizingMask(platform::Autoresizing::widthSizable);
    textView->setFrameOrigin(Point(0, 0));

    if (column == TextColumn::reading) {
        scrollView->setHorizontalScrollElasticity(platform::ScrollElasticity::none);
        // The container gets its column geometry before any text is shown. The editor's stack
        // gets its inset at the scroll view's next tiling.
        scrollView->tile();
    }
    return {std::move(scrollView), std::move(textView)};
}

} // namespace quillmere
