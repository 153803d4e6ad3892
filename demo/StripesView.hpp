#pragma once

#include "platform/views/Event.hpp"
#include "platform/views/View.hpp"

namespace demo {

// A tall document of numbered stripes in alternating colours, drawn only where it is dirty:
// enough to see, on screen and in a screenshot, how far a scroll view has moved. A click
// selects the stripe under the pointer (drawn with a frame); the last click count and the
// length of the last drag are kept, so a test can tell what the input did.
class StripesView : public platform::View {
public:
    static constexpr double stripeHeight = 120; // points
    static constexpr int stripeCount = 200;

    explicit StripesView(double width);

    void draw(const platform::Rect& dirtyRect, cairo_t* cr) override;
    void mouseDown(const platform::Event& event) override;
    void mouseUp(const platform::Event& event) override;

    // 1-based number of the selected stripe; 0: none.
    int selectedStripe() const { return selected_; }
    int lastClickCount() const { return clickCount_; }
    // Vertical distance of the last drag from its press to its release (points, downwards).
    double lastDragDistance() const { return dragDistance_; }

private:
    platform::Rect stripeRect(int number) const;

    int selected_ = 0;
    int clickCount_ = 0;
    double pressY_ = 0; // where the last press was, in this view
    double dragDistance_ = 0;
};

} // namespace demo
