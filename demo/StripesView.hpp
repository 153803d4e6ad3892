#pragma once

#include "platform/views/View.hpp"

namespace demo {

// A tall document of numbered stripes in alternating colours, drawn only where it is dirty:
// enough to see, on screen and in a screenshot, how far a scroll view has moved.
class StripesView : public platform::View {
public:
    static constexpr double stripeHeight = 120; // points
    static constexpr int stripeCount = 200;

    explicit StripesView(double width);

    void draw(const platform::Rect& dirtyRect, cairo_t* cr) override;
};

} // namespace demo
