// Copy on scroll: a view moves what it drew in a band sideways (View::scrollRect), and each frame
// moves the pixels and draws only what the move exposes, the band's partly covered edge pixels,
// the views over it and the damage that waited. Frame after frame the picture must be the one
// a full drawing gives, at 1 and 2 device pixels a point.

#include "platform/graphics/Drawing.hpp"

#include "ViewTestSupport.hpp"

#include <cmath>
#include <cstring>

using namespace viewtest;

namespace {

// An opaque view with bars that move with `offset` inside a band whose edges fall inside
// pixels, and a mark above the band that stays.
class Bars : public View {
public:
    using View::View;
    static constexpr double bandTop = 20.25;
    static constexpr double bandBottom = 140.75;
    double offset = 0;
    int marks = 0; // changes the colours of the mark and of one bar

    Rect band() const { return Rect(0, bandTop, bounds().width(), bandBottom - bandTop); }

    void moveBy(double dx) {
        offset += dx;
        scrollRect(band(), Size(dx, 0));
    }

    void draw(const Rect& dirty, cairo_t* cr) override {
        const Appearance appearance = effectiveAppearance();
        fillRect(cr, dirty, Color::rgb(1, 1, 1), appearance);
        // Inside the band, with edges inside pixels.
        for (int k = -40; k < 80; ++k) {
            const double x = offset + 13.3 * k;
            fillRect(cr, Rect(x, bandTop + 3.4 * ((k + 40) % 5), 5.7, 90.2),
                     k == 5 && marks % 2 ? Color::rgb(0.1, 0.6, 0.2)
                     : k % 2             ? Color::rgb(0.2, 0.4, 0.8)
                                         : Color::rgb(0.8, 0.3, 0.1),
                     appearance);
        }
        fillRect(cr, Rect(30.5, 6.5, 40.3, 12.4),
                 marks % 2 ? Color::rgb(0.1, 0.6, 0.2) : Color::rgb(0.5, 0.5, 0.5), appearance);
    }
};

class Box : public View {
public:
    using View::View;
    void draw(const Rect& dirty, cairo_t* cr) override {
        fillRect(cr, dirty, Color::rgb(0.9, 0.8, 0.2, 0.7), effectiveAppearance());
    }
};

struct Scene {
    std::shared_ptr<Window> window;
    std::shared_ptr<Bars> bars;
    double scale;

    Scene(double scale, bool overlaid) : scale(scale) {
        window = makeWindow(300, 200);
        window->setBackingScaleFactor(scale);
        bars = std::make_shared<Bars>(Rect(10, 10, 280, 170));
        window->contentView()->addSubview(bars);
        if (!overlaid)
            return;
        // Over the band: a subview of the moving view, and a later sibling of it.
        bars->addSubview(std::make_shared<Box>(Rect(100.5, 120.3, 60, 30)));
        window->contentView()->addSubview(std::make_shared<Box>(Rect(220.25, 40, 30.5, 50)));
    }

    CairoSurfacePtr surface() const {
        CairoSurfacePtr s(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(300 * scale), int(200 * scale)));
        cairo_surface_set_device_scale(s.get(), scale, scale);
        return s;
    }
    CairoSurfacePtr full() const {
        CairoSurfacePtr s = surface();
        CairoPtr cr(cairo_create(s.get()));
        window->display(cr.get(), Rect(0, 0, 300, 200));
        cairo_surface_flush(s.get());
        return s;
    }
};

bool samePixels(cairo_surface_t* a, cairo_surface_t* b) {
    const int rows = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                       std::size_t(rows * stride)) == 0;
}

class PixelMoveTest : public testing::TestWithParam<double> {};

TEST_P(PixelMoveTest, FramesOfMovesLookLikeAFullDrawing) {
    for (const bool overlaid : {true, false}) {
        SCOPED_TRACE(overlaid ? "views over the band" : "no views over the band");
        Scene scene(GetParam(), overlaid);
        CairoSurfacePtr frames = scene.full();
        scene.window->takeDamage();
        CairoPtr cr(cairo_create(frames.get()));
        struct Frame {
            std::vector<double> moves;
            bool markBetween;   // damage asked for after the first move
            bool movesAtScale1; // whether pixels move at 1 device pixel a point
            bool movesAtScale2; // and at 2
        };
        const Frame series[] = {
            {{10}, false, true, true},
            {{-7}, false, true, true},
            {{3, 4, -12}, true, true, true},
            {{2.5}, false, false, true},   // a whole pixel at scale 2 only
            {{0.25}, false, false, false}, // less than a pixel
            {{400}, false, false, false},  // more than the band is wide: drawn again
            {{-400, 6}, true, true, true}, // the second one moves what the first damaged
        };
        int index = 0;
        for (const Frame& frame : series) {
            SCOPED_TRACE("frame " + std::to_string(index++));
            for (std::size_t i = 0; i < frame.moves.size(); ++i) {
                scene.bars->moveBy(frame.moves[i]);
                if (frame.markBetween && i == 0) {
                    ++scene.bars->marks;
                    scene.bars->setNeedsDisplayInRect(Rect(0, 0, 280, 20));
                    // One bar changes colour: its damage waits inside the band and moves with it.
                    scene.bars->setNeedsDisplayInRect(
                        Rect(scene.bars->offset + 13.3 * 5 - 1, Bars::bandTop, 8, 100));
                }
            }
            EXPECT_EQ(!scene.window->pendingPixelMoves().empty(),
                      GetParam() == 1 ? frame.movesAtScale1 : frame.movesAtScale2);
            scene.window->displayIfNeeded(cr.get());
            cairo_surface_flush(frames.get());
            EXPECT_TRUE(samePixels(frames.get(), scene.full().get()));
        }
    }
}

TEST_P(PixelMoveTest, TakingTheDamageDrawsTheMovesAsDamage) {
    Scene scene(GetParam(), true);
    scene.window->takeDamage();
    scene.bars->moveBy(10);
    ASSERT_EQ(scene.window->pendingPixelMoves().size(), 1u);
    const Rect moved = scene.window->pendingPixelMoves().front().rect;
    // Whole device pixels of the band, in window coordinates.
    EXPECT_EQ(moved.minY(), std::ceil((10 + Bars::bandTop) * GetParam()) / GetParam());
    const std::vector<Rect> damage = scene.window->takeDamage();
    EXPECT_TRUE(scene.window->pendingPixelMoves().empty());
    EXPECT_TRUE(std::any_of(damage.begin(), damage.end(),
                            [&](const Rect& r) { return r.contains(moved); }));
}

INSTANTIATE_TEST_SUITE_P(Scales, PixelMoveTest, testing::Values(1.0, 2.0));

} // namespace
