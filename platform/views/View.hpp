#pragma once

#include "platform/graphics/Appearance.hpp"
#include "platform/graphics/Geometry.hpp"
#include "platform/views/Cursor.hpp"
#include "platform/views/Responder.hpp"
#include "platform/views/TrackingArea.hpp"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ClipView;
class ScrollView;
class ViewController;
class Window;

// How a view follows its superview's size. Values are the platform's: a mask written as a
// number (width and height sizable: 18) means the same here. Every view is flipped, so the
// "min Y" margin is the top margin.
namespace Autoresizing {
constexpr unsigned none = 0;
constexpr unsigned minXMargin = 1;
constexpr unsigned widthSizable = 2;
constexpr unsigned maxXMargin = 4;
constexpr unsigned minYMargin = 8;
constexpr unsigned heightSizable = 16;
constexpr unsigned maxYMargin = 32;
} // namespace Autoresizing

// A rectangle of a view's visible content, drawn with Cairo, receiving events. Views form a
// tree: a view owns its subviews and knows its superview (non-owning: a superview clears it
// when it lets a subview go or is destroyed) and its window (weakly). Geometry is in points;
// every view is flipped (y grows downwards). `frame` is the view's rectangle in its superview,
// `bounds` the same rectangle in the view's own coordinates: its size is always the frame's,
// its origin is (0, 0) except where a view scrolls (a clip view's bounds origin is the visible
// point of its document).
//
// Views are made with std::make_shared. A constructor may build and add its own subviews.
class View : public Responder {
public:
    explicit View(Rect frame = Rect());
    ~View() override;

    // --- Geometry ---
    Rect frame() const { return frame_; }
    Rect bounds() const { return Rect(boundsOrigin_, frame_.size); }
    // setFrame sets the origin, then the size, through the two virtual setters, so a subclass
    // that follows its size overrides setFrameSize alone.
    void setFrame(Rect frame);
    virtual void setFrameOrigin(Point origin);
    virtual void setFrameSize(Size size);
    virtual void setBoundsOrigin(Point origin);

    // --- Tree ---
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const;
    View* superviewPointer() const { return superview_; }
    std::shared_ptr<Window> window() const { return window_.lock(); }
    // Adds on top of the other subviews (or below / above a sibling); a view that has a
    // superview is first removed from it.
    void addSubview(std::shared_ptr<View> view);
    enum class Placement { below, above };
    void addSubview(std::shared_ptr<View> view, Placement placement, const View* relativeTo);
    void removeFromSuperview();
    bool isDescendantOf(const View& view) const;
    // The closest ancestor (not this view) that is a scroll view or clip view, or null.
    std::shared_ptr<ScrollView> enclosingScrollView() const;
    std::shared_ptr<ClipView> enclosingClipView() const;

    // The view moved to another window (or out of any); told top down, after the move.
    virtual void viewDidMoveToWindow() {}

    // The controller whose view this is (set by ViewController::setView); it follows the
    // view in the responder chain.
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
    std::shared_ptr<Responder> nextResponder() const override;

    // --- Visibility ---
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    // Opacity, 0...1, multiplied into everything the view and its subviews draw. A direct
    // assignment stops a running animation of it (AnimationContext).
    double alphaValue() const { return alpha_; }
    void setAlphaValue(double alpha);

    // Animates through the running AnimationContext group (immediately outside one).
    class Animator {
    public:
        explicit Animator(View& view) : view_(view) {}
        void setAlphaValue(double alpha);

    private:
        View& view_;
    };
    Animator animator() { return Animator(*this); }

    // --- Autoresizing ---
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool value) { autoresizesSubviews_ = value; }
    // Called with the old size after this view's size changed; the default applies every
    // subview's mask (resizeWithOldSuperviewSize).
    virtual void resizeSubviewsWithOldSize(Size oldSize);
    virtual void resizeWithOldSuperviewSize(Size oldSuperviewSize);

    // --- Layout ---
    bool needsLayout() const { return needsLayout_; }
    void setNeedsLayout(bool needsLayout = true);
    // Lays out the view's subviews; runs before drawing when needsLayout is set. The default
    // does nothing (autoresizing has already happened when the size changed).
    virtual void layout() {}
    // Runs layout() on this view and then on every view below it that needs it.
    void layoutSubtreeIfNeeded();

    // --- Drawing ---
    // Marks a rectangle of the view (its own coordinates) for redrawing; the window collects it.
    void setNeedsDisplay() { setNeedsDisplayInRect(bounds()); }
    void setNeedsDisplayInRect(const Rect& rect);
    // Moves what the view drew in a rectangle (own coordinates) by delta at the next display
    // instead of drawing it again (copy on scroll): the window moves the pixels, and the part
    // the move exposes and the views drawn over the rectangle are drawn again. The caller
    // promises that all the view draws inside the rectangle, its background included, moves
    // by delta, and marks for display whatever there does not.
    void scrollRect(const Rect& rect, Size delta);
    // Draws the view's own content; dirtyRect (own coordinates) is the part that must be
    // painted, and the context is clipped to the bounds and translated to the view's
    // coordinates. Subviews are drawn afterwards, over it.
    virtual void draw(const Rect& dirtyRect, cairo_t* cr);
    // Draws the view and its subviews into a context set up for this view's coordinates.
    void displayRectIgnoringOpacity(const Rect& rect, cairo_t* cr);
    // The part of the bounds not clipped away by the ancestors.
    Rect visibleRect() const;
    // Printing: where a page that starts at top (own coordinates, y down) should end, given the
    // bottom the paper allows; the answer lies between limit and proposedBottom. The default
    // keeps the proposal; a text view moves it up to the last line that fits whole.
    virtual double adjustPageHeight(double top, double proposedBottom, double limit) const {
        (void)top;
        (void)limit;
        return proposedBottom;
    }
    // Printing is about to cut the view into pages: a view whose size is not final yet (a text
    // view whose height is an estimate) makes it final here.
    virtual void beginDocument() {}

    // The appearance set on this view (none: inherit) and the one it draws in.
    const std::optional<Appearance>& appearance() const { return appearance_; }
    void setAppearance(std::optional<Appearance> appearance);
    Appearance effectiveAppearance() const;

    // --- Hit testing and conversion ---
    // The deepest visible view under the point, which is in the superview's coordinates.
    virtual std::shared_ptr<View> hitTest(Point pointInSuperview);
    // Conversions between this view and another of the same window (null: the window).
    Point convertPointFromView(Point point, const View* view) const;
    Point convertPointToView(Point point, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    // To and from the coordinates of the root of the tree (the window's when in one).
    Point convertPointToWindow(Point point) const;
    Point convertPointFromWindow(Point point) const;

    // --- Scrolling ---
    // Asks the enclosing clip view to scroll the least distance that shows the rectangle;
    // answers whether it scrolled.
    virtual bool scrollRectToVisible(const Rect& rect);
    void scrollPoint(Point point);
    // During a drag: when the event's point lies outside the enclosing clip view, scrolls
    // towards it by its distance from the edge (at most autoscrollStep points per axis);
    // answers whether it scrolled. A view calls it for each drag event (and on a timer while
    // the pointer rests outside).
    bool autoscroll(const Event& event);
    static constexpr double autoscrollStep = 60;

    // --- Tracking areas ---
    void addTrackingArea(std::shared_ptr<TrackingArea> area);
    void removeTrackingArea(const std::shared_ptr<TrackingArea>& area);
    const std::vector<std::shared_ptr<TrackingArea>>& trackingAreas() const {
        return trackingAreas_;
    }
    // Called when the view's place or size changed, before the next pointer event is tracked:
    // the place to rebuild areas that depend on the geometry.
    virtual void updateTrackingAreas() {}
    // The area's rectangle in the view now (the visible rect for inVisibleRect areas).
    Rect effectiveRect(const TrackingArea& area) const;

    // --- Cursor rectangles ---
    // Rebuilt by the window when they are invalid: it discards them and calls resetCursorRects.
    virtual void resetCursorRects() {}
    void addCursorRect(const Rect& rect, Cursor cursor);
    void discardCursorRects() { cursorRects_.clear(); }
    struct CursorRect {
        Rect rect; // view coordinates
        Cursor cursor;
    };
    const std::vector<CursorRect>& cursorRects() const { return cursorRects_; }

    // --- Accessibility ---
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

protected:
    // A subview's frame changed (the clip view follows its document this way).
    virtual void subviewFrameDidChange(View&) {}

    std::shared_ptr<View> sharedView() {
        return std::static_pointer_cast<View>(shared_from_this());
    }

private:
    friend class ViewController;
    friend class Window;
    friend class AnimationContext;

    void setWindowRecursively(const std::shared_ptr<Window>& window);
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void frameDidChange(Rect oldFrame);
    void geometryDidChange();
    void setAlphaAnimated(double alpha) {
        alpha_ = alpha;
        setNeedsDisplay();
    }
    void drawRecursive(const Rect& dirtyInSelf, cairo_t* cr);

    Rect frame_;         // in the superview's coordinates
    Point boundsOrigin_; // the visible point of the content; (0, 0) unless scrolled
    std::vector<std::shared_ptr<View>> subviews_; // back to front
    View* superview_ = nullptr; // non-owning; valid while this view is in its subviews
    std::weak_ptr<Window> window_;
    std::weak_ptr<ViewController> viewController_;
    bool hidden_ = false;
    double alpha_ = 1;
    unsigned autoresizingMask_ = Autoresizing::none;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = false;
    std::optional<Appearance> appearance_;
    std::vector<std::shared_ptr<TrackingArea>> trackingAreas_;
    std::vector<CursorRect> cursorRects_;
    std::string accessibilityLabel_;
    std::uint64_t alphaAnimation_ = 0; // id of the animation running on alpha_; 0: none
    bool trackingInvalid_ = false;     // queued with the window for updateTrackingAreas
};

} // namespace platform
