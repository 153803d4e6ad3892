/*
 * Scrolls a document by moving the bounds origin, and keeps that origin inside the document's
 * frame unless overscroll is allowed. Scroll requests, a resize of this view and a change of the
 * document's frame each go through constrainBoundsRect. Afterwards reflect informs the enclosing
 * scroll view, provided this is its content view.
 */
#include "platform/views/ClipView.hpp"

#include "platform/graphics/Drawing.hpp"
#include "platform/views/ScrollView.hpp"

namespace platform {

ClipView::ClipView(Rect frame) : View(frame) {}

void ClipView::setDocumentView(std::shared_ptr<View> view) {
    if (std::shared_ptr<View> old = documentView_.lock(); old != view) {
        if (old)
            old->removeFromSuperview();
    }
    documentView_ = view;
    if (view) {
        addSubview(view);
        // Fits the current origin to the new document. documentView_ must already be set, because
        // documentRect reads it.
        scrollToPoint(bounds().origin);
    }
    // Needed even after the scroll above, which reports nothing when the origin stays the same.
    reflect();
}

Rect ClipView::documentRect() const {
    std::shared_ptr<View> document = documentView_.lock();
    return document ? document->frame() : Rect();
}

Rect ClipView::documentVisibleRect() const {
    std::shared_ptr<View> document = documentView_.lock();
    if (!document)
        return Rect();
    const Rect visible = bounds().intersection(document->frame());
    if (visible.isNull())
        return Rect();
    return document->convertRectFromView(visible, this);
}

Rect ClipView::constrainBoundsRect(const Rect& proposed) const {
    if (allowsOverscroll_)
        return proposed;
    const Rect document = documentRect();
    Rect r = proposed.standardized();
    auto constrain = [](double start, double length, double docStart, double docLength) {
        // Besides pinning a short document, this keeps the upper limit below from dropping under
        // the lower one, which std::clamp does not permit.
        if (docLength <= length)
            return docStart;
        // With a document from 0 to 1000 and a visible length of 400, starts range from 0 to 600,
        // so 750 becomes 600.
        return std::clamp(start, docStart, docStart + docLength - length);
    };
    r.origin.x = constrain(r.x(), r.width(), document.x(), document.width());
    r.origin.y = constrain(r.y(), r.height(), document.y(), document.height());
    return r;
}

void ClipView::scrollToPoint(Point point) {
    setBoundsOrigin(constrainBoundsRect(Rect(point, frame().size)).origin);
}

void ClipView::scrollTo(Point point) {
    auto* scrollView = dynamic_cast<ScrollView*>(superviewPointer());
    if (scrollView && scrollView->contentView().get() == this)
        scrollView->scrollClipView(*this, point);
    else
        scrollToPoint(point);
}

void ClipView::setBoundsOrigin(Point origin) {
    if (origin == bounds().origin)
        return;
    View::setBoundsOrigin(origin);
    reflect();
}

void ClipView::setFrameSize(Size size) {
    View::setFrameSize(size);
    // A taller clip view may now show space past the document's end.
    const Point constrained = constrainBoundsRect(bounds()).origin;
    // Calls the base version so that reflect runs once, at the end, whether or not the origin
    // moved; the new size alone matters to the scroll view.
    if (constrained != bounds().origin)
        View::setBoundsOrigin(constrained);
    reflect();
}

void ClipView::subviewFrameDidChange(View& subview) {
    // Other subviews do not affect the scrollable range.
    if (&subview != documentView_.lock().get())
        return;
    const Point constrained = constrainBoundsRect(bounds()).origin;
    if (constrained != bounds().origin)
        View::setBoundsOrigin(constrained);
    reflect();
}

void ClipView::reflect() {
    auto* scrollView = dynamic_cast<ScrollView*>(superviewPointer());
    if (scrollView && scrollView->contentView().get() == this)
        scrollView->reflectScrolledClipView(*this);
}

void ClipView::setBackgroundColor(Color color) {
    if (color == backgroundColor_)
        return;
    backgroundColor_ = std::move(color);
    setNeedsDisplay();
}

void ClipView::setDrawsBackground(bool draws) {
    if (draws == drawsBackground_)
        return;
    drawsBackground_ = draws;
    setNeedsDisplay();
}

void ClipView::draw(const Rect& dirtyRect, cairo_t* cr) {
    if (drawsBackground_)
        fillRect(cr, dirtyRect, backgroundColor_, effectiveAppearance());
}

} // namespace platform
