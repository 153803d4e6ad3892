#pragma once

#include "platform/graphics/Color.hpp"
#include "platform/views/View.hpp"

namespace platform {

// The view through which a scroll view shows its document. Its bounds origin is the visible
// point of the document (document coordinates, since the document view sits at its origin),
// so scrolling is moving the bounds origin. It keeps the visible rectangle inside the
// document, except while its scroll view pulls it past an edge (elastic overscroll).
class ClipView : public View {
public:
    explicit ClipView(Rect frame = Rect());

    std::shared_ptr<View> documentView() const { return documentView_.lock(); }
    // Replaces the document view (the clip view's only subview); null removes it.
    void setDocumentView(std::shared_ptr<View> view);

    // The document's part that is visible, in the document view's coordinates.
    Rect documentVisibleRect() const;
    // The document view's frame (zero without a document).
    Rect documentRect() const;

    // Moves the bounds origin to the point, constrained by constrainBoundsRect.
    virtual void scrollToPoint(Point point);
    // Scrolls the way the user or the text system does: through the enclosing scroll view's
    // scrollClipView when this is its content view, else scrollToPoint.
    void scrollTo(Point point);
    // The bounds rectangle nearest to the proposed one that stays within the document: a
    // document smaller than the clip view stays at its origin. While overscroll is allowed
    // the proposal is returned as it is.
    virtual Rect constrainBoundsRect(const Rect& proposedBounds) const;

    // Set by the scroll view while a gesture or its spring-back may show space past the edges.
    bool allowsOverscroll() const { return allowsOverscroll_; }
    void setAllowsOverscroll(bool allows) { allowsOverscroll_ = allows; }

    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Color color);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);

    void setBoundsOrigin(Point origin) override;
    void setFrameSize(Size size) override;
    void draw(const Rect& dirtyRect, cairo_t* cr) override;

protected:
    void subviewFrameDidChange(View& subview) override;

private:
    void reflect();

    std::weak_ptr<View> documentView_; // owned as the first subview
    Color backgroundColor_ = Color::textBackground();
    bool drawsBackground_ = true;
    bool allowsOverscroll_ = false;
};

} // namespace platform
