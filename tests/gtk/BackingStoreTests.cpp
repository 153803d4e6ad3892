/*
 * Checks that a BackingStore keeps a window's pixels from one update to the next and redraws only
 * what was invalidated. A view that records each rectangle it is asked to draw sits in a window,
 * and the test compares the rectangle returned by update with that record and with the stored
 * pixels. The steps build on each other, since later ones look for pixels left by earlier updates.
 */
#include "platform/gtk/BackingStore.hpp"

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Drawing.hpp"
#include "platform/views/View.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using platform::BackingStore;
using platform::Rect;

namespace {

// Fills what it is asked to draw with its colour and remembers the rectangles.
class PaintView : public platform::View {
public:
    using View::View;
    void draw(const Rect& dirtyRect, cairo_t* cr) override {
        drawn.push_back(dirtyRect);
        platform::fillRect(cr, bounds(), color, effectiveAppearance());
    }
    std::vector<Rect> drawn;
    platform::Color color = platform::Color::rgb(1, 0, 0);
};

// The pixel at a device position, as 0xAARRGGBB.
std::uint32_t pixel(const BackingStore& store, int x, int y) {
    // The stride counts bytes, so the offset is added before the cast to 32-bit pixels.
    return *reinterpret_cast<const std::uint32_t*>(store.data() + y * store.stride() + x * 4);
}

} // namespace

TEST(BackingStore, DrawsEverythingAtTheScaleThenOnlyTheDamage) {
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 100, 50));
    auto view = std::make_shared<PaintView>(Rect(0, 0, 100, 50));
    window->setContentView(view);
    BackingStore store;

    EXPECT_EQ(store.update(*window, 100, 50, 2), Rect(0, 0, 100, 50));
    EXPECT_EQ(store.pixelWidth(), 200);
    EXPECT_EQ(store.pixelHeight(), 100);
    EXPECT_EQ(window->backingScaleFactor(), 2);
    EXPECT_EQ(pixel(store, 199, 99), 0xFFFF0000u);
    EXPECT_TRUE(store.update(*window, 100, 50, 2).isNull()) << "no damage, nothing drawn";

    // The full draw above was recorded too and would spoil the count of 1 below.
    view->drawn.clear();
    view->color = platform::Color::rgb(0, 0, 1);
    view->setNeedsDisplayInRect(Rect(10, 10, 5, 5));
    EXPECT_EQ(store.update(*window, 100, 50, 2), Rect(10, 10, 5, 5));
    ASSERT_EQ(view->drawn.size(), 1u);
    EXPECT_EQ(view->drawn[0], Rect(10, 10, 5, 5));
    // At scale 2 the damage from 10 to 15 points covers device pixels 20 to 29, so (30, 30) is
    // just past it.
    EXPECT_EQ(pixel(store, 20, 20), 0xFF0000FFu) << "inside the damage, device pixels";
    EXPECT_EQ(pixel(store, 30, 30), 0xFFFF0000u) << "outside it, kept from the last frame";

    // A new scale factor redraws the whole content.
    EXPECT_EQ(store.update(*window, 100, 50, 1), Rect(0, 0, 100, 50));
    EXPECT_EQ(pixel(store, 99, 49), 0xFF0000FFu);
    EXPECT_TRUE(store.update(*window, 0, 50, 1).isNull()) << "an empty widget draws nothing";
}
