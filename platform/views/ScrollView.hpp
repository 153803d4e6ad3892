#pragma once

#include "platform/foundation/Clock.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Scroller.hpp"

namespace platform {

enum class BorderType { noBorder, lineBorder, bezelBorder, grooveBorder };

// Whether scrolling may pull the content past its edges, to spring back when let go.
// automatic: vertically always, horizontally when the document is wider than the view.
enum class ScrollElasticity { automatic, none, allowed };

// A view that shows a part of a larger document view through its clip view (contentView) and
// scrolls it with the wheel, the touchpad and its scrollers. Every scroll the view makes,
// wheel, gesture, momentum, spring-back, scroller, or another view's scrollRectToVisible,
// passes through the virtual scrollClipView, so a subclass can adjust them all in one place.
class ScrollView : public View {
public:
    // Points per line of a classic wheel (the desktop scrolls three lines, 48 points, a notch).
    static constexpr double lineScroll = 16;
    // Content kept visible from the old page when paging (points).
    static constexpr double pageScroll = 10;
    // Overlay scrollers stay this long after the last scroll, then fade out (seconds).
    static constexpr double overlayFadeDelay = 1.2;
    static constexpr double overlayFadeDuration = 0.3;
    // The time content pulled past an edge takes to settle back (seconds).
    static constexpr double springBackDuration = 0.35;

    explicit ScrollView(Rect frame = Rect());
    ~ScrollView() override;

    std::shared_ptr<ClipView> contentView() const { return contentView_; }
    std::shared_ptr<View> documentView() const { return contentView_->documentView(); }
    void setDocumentView(std::shared_ptr<View> view);
    // The visible part of the document, in its coordinates.
    Rect documentVisibleRect() const { return contentView_->documentVisibleRect(); }

    // The size of the clip view for the present frame, border and scroller settings: the
    // frame less the border, the legacy scrollers (overlay scrollers take no room) and a
    // visible find bar.
    Size contentSize() const;

    // A bar above the content (a text view's find bar). While it is visible it spans the top
    // of the view inside the border, as tall as its frame, and the clip view and the vertical
    // scroller start below it: the content is that much shorter, and nothing of it is hidden
    // under the bar.
    std::shared_ptr<View> findBarView() const { return findBar_; }
    void setFindBarView(std::shared_ptr<View> bar);
    bool isFindBarVisible() const { return findBar_ && findBarVisible_; }
    void setFindBarVisible(bool visible);

    bool hasVerticalScroller() const { return hasVertical_; }
    void setHasVerticalScroller(bool has);
    bool hasHorizontalScroller() const { return hasHorizontal_; }
    void setHasHorizontalScroller(bool has);
    std::shared_ptr<Scroller> verticalScroller() const { return vertical_; }
    std::shared_ptr<Scroller> horizontalScroller() const { return horizontal_; }
    // Installs a scroller of another class (null: back to a plain one).
    void setVerticalScroller(std::shared_ptr<Scroller> scroller);
    void setHorizontalScroller(std::shared_ptr<Scroller> scroller);

    ScrollerStyle scrollerStyle() const { return style_; }
    // Fixes the style; until called, the view follows Scroller::preferredScrollerStyle().
    void setScrollerStyle(ScrollerStyle style);

    BorderType borderType() const { return borderType_; }
    void setBorderType(BorderType type);

    ScrollElasticity horizontalScrollElasticity() const { return horizontalElasticity_; }
    void setHorizontalScrollElasticity(ScrollElasticity e) { horizontalElasticity_ = e; }
    void setVerticalScrollElasticity(ScrollElasticity e) { verticalElasticity_ = e; }

    const Color& backgroundColor() const { return contentView_->backgroundColor(); }
    void setBackgroundColor(Color color) { contentView_->setBackgroundColor(std::move(color)); }
    bool drawsBackground() const { return contentView_->drawsBackground(); }
    void setDrawsBackground(bool draws) { contentView_->setDrawsBackground(draws); }

    // Places the clip view and the scrollers in the frame, then reflects the clip view.
    virtual void tile();
    // Brings the scrollers in line with the clip view's position and the document's size;
    // overlay scrollers show when the position changed.
    virtual void reflectScrolledClipView(ClipView& clip);
    // Moves the clip view to the point (clip.scrollToPoint) and reflects it.
    virtual void scrollClipView(ClipView& clip, Point point);
    // Shows overlay scrollers and restarts their fade-out wait; nothing for legacy ones.
    void flashScrollers();

    // Whether the content shows space past an edge now (pulled or springing back).
    bool isOverscrolled() const;

    void setFrameSize(Size size) override;
    void layout() override { tile(); }
    void scrollWheel(const Event& event) override;
    // Page Up, Page Down, Home, End and the vertical arrows scroll when no view below took
    // them; the same moves are the actions "scrollPageDown:", "scrollPageUp:",
    // "scrollLineDown:", "scrollLineUp:", "scrollToBeginningOfDocument:" and
    // "scrollToEndOfDocument:" for key bindings and menus.
    void keyDown(const Event& event) override;
    // Moves the content by a distance from where it rests (points, positive towards the end),
    // within the document, as the page and line keys do.
    void scrollVerticallyBy(double points);
    void draw(const Rect& dirtyRect, cairo_t* cr) override;
    void viewDidMoveToWindow() override;

private:
    void installScroller(std::shared_ptr<Scroller>& slot, std::shared_ptr<Scroller> scroller,
                         bool has);
    void scrollerMoved(Scroller& scroller);
    void scrollVerticallyTo(double y);
    double borderWidth() const;
    bool elasticOnAxis(bool vertical) const;
    Rect scrollRange() const; // the clip bounds origins that need no overscroll
    Point clampToRange(Point p) const;
    Point displayedFor(Point logical) const;
    Point logicalFor(Point displayed) const;
    void moveBy(double dx, double dy);
    void startSpringBack();
    void stopSpringBack();
    void springTick();
    void scheduleFade(Scroller& scroller);
    void preferredStyleChanged(const Notification&);

    double findBarHeight() const; // points the visible find bar takes; 0 without one

    std::shared_ptr<ClipView> contentView_;
    std::shared_ptr<View> findBar_; // a subview while findBarVisible_
    bool findBarVisible_ = false;
    std::shared_ptr<Scroller> vertical_; // made on first use; a subview while hasVertical_
    std::shared_ptr<Scroller> horizontal_;
    bool hasVertical_ = false;
    bool hasHorizontal_ = false;
    ScrollerStyle style_;
    bool followsPreferredStyle_ = true;
    BorderType borderType_ = BorderType::noBorder;
    ScrollElasticity horizontalElasticity_ = ScrollElasticity::automatic;
    ScrollElasticity verticalElasticity_ = ScrollElasticity::automatic;
    Point lastReflectedOrigin_; // clip origin the scrollers show
    NotificationCenter::Token styleObservation_;

    // Gesture state. `logical_` is where the gesture has moved the content without the
    // resistance past the edges; what is shown is displayedFor(logical_).
    bool inGesture_ = false;        // between a began and an ended or cancelled phase
    bool ignoringMomentum_ = false; // the gesture ended pulled: its momentum is dropped
    Point logical_;
    // Spring-back: from `springFrom_` to `springTo_`, started at `springStart_` (clock
    // seconds); `springTimer_` 0 when not running. `springShown_` is the origin last set, to
    // notice another scroll taking over.
    Clock::TimerId springTimer_ = 0;
    double springStart_ = 0;
    Point springFrom_;
    Point springTo_;
    Point springShown_;
    // Pending fade-out waits of the overlay scrollers (0: none).
    Clock::TimerId verticalFade_ = 0;
    Clock::TimerId horizontalFade_ = 0;
};

} // namespace platform
