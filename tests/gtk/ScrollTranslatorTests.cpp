/*
 * Checks how a ScrollTranslator turns wheel, touchpad and deceleration input into scroll events.
 * The fixture collects what the translator sends to its callback, and a test feeds input, advances
 * a manual clock where momentum is involved, and compares the recorded list. Signs turn over on
 * the way: input that goes down or right is positive, and the event's delta is negative.
 */
#include "platform/gtk/ScrollTranslator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using platform::Clock;
using platform::Event;
using platform::EventPhase;
using platform::ManualClock;
using platform::ScrollTranslator;

namespace {

class ScrollTranslatorTest : public testing::Test {
protected:
    // The translator is a member and so already exists when this runs; the manual clock has to be
    // current before a test starts any momentum.
    void SetUp() override { Clock::setCurrent(clock); }
    void TearDown() override { Clock::setCurrent(nullptr); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::vector<Event> events;
    // Declared after events, so the list outlives the translator whose callback appends to it.
    ScrollTranslator translator{[this](const Event& event) { events.push_back(event); }};
};

} // namespace

TEST_F(ScrollTranslatorTest, WheelNotchesBecomeLinesTowardsTheTopWhenTurnedUp) {
    // The scroll calls carry no position or modifiers of their own; both events below take them
    // from here.
    translator.setPointer({30, 40}, platform::ModifierFlags::control);
    translator.scroll(0, 1, ScrollTranslator::Unit::wheel);  // one notch down
    translator.scroll(-1, 0, ScrollTranslator::Unit::wheel); // one notch left
    ASSERT_EQ(events.size(), 2u);
    EXPECT_DOUBLE_EQ(events[0].scrollingDeltaY(), -Event::wheelLinesPerNotch);
    EXPECT_DOUBLE_EQ(events[0].scrollingDeltaX(), 0);
    EXPECT_DOUBLE_EQ(events[1].scrollingDeltaX(), Event::wheelLinesPerNotch);
    for (const Event& e : events) {
        EXPECT_FALSE(e.hasPreciseScrollingDeltas());
        EXPECT_EQ(e.phase(), EventPhase::none);
        EXPECT_EQ(e.momentumPhase(), EventPhase::none);
        EXPECT_EQ(e.locationInWindow().x, 30);
        EXPECT_EQ(e.locationInWindow().y, 40);
        EXPECT_EQ(e.modifierFlags(), platform::ModifierFlags::control);
    }
}

// Shift turns a wheel sideways (a notch down scrolls right), as GTK's scrolled windows do; a
// touchpad gesture keeps its axes.
TEST_F(ScrollTranslatorTest, ShiftTurnsAWheelSideways) {
    using Unit = ScrollTranslator::Unit;
    struct Case {
        const char* name;
        double dx, dy;
        Unit unit;
        bool inGesture;
        double expectedX, expectedY; // the event's deltas
    };
    const double notch = Event::wheelLinesPerNotch;
    // Shift swaps the axes on top of the usual change of sign: a notch down, (0, 1), gives a
    // horizontal delta of -notch. Surface movement outside a gesture counts as a smooth wheel, so
    // 2.5 is swapped too, but not multiplied by the lines per notch.
    const Case cases[] = {
        {"a notch down", 0, 1, Unit::wheel, false, -notch, 0},
        {"a notch up", 0, -1, Unit::wheel, false, notch, 0},
        {"a tilt right", 1, 0, Unit::wheel, false, 0, -notch},
        {"a smooth wheel", 0, 2.5, Unit::surface, false, -2.5, 0},
        {"a touchpad gesture", 0, 4, Unit::surface, true, 0, -4},
    };
    for (const Case& c : cases) {
        events.clear();
        translator.setPointer({30, 40}, platform::ModifierFlags::shift);
        if (c.inGesture)
            translator.begin();
        translator.scroll(c.dx, c.dy, c.unit);
        if (c.inGesture)
            translator.end();
        // Only the first event is compared, because end() adds a closing one after the gesture's
        // movement.
        ASSERT_FALSE(events.empty()) << c.name;
        EXPECT_DOUBLE_EQ(events[0].scrollingDeltaX(), c.expectedX) << c.name;
        EXPECT_DOUBLE_EQ(events[0].scrollingDeltaY(), c.expectedY) << c.name;
    }
}

TEST_F(ScrollTranslatorTest, ATouchpadGestureCarriesItsPhases) {
    translator.scroll(0, 2, ScrollTranslator::Unit::surface); // smooth, outside a gesture
    translator.begin();
    translator.end(); // a touch without movement sends nothing
    translator.begin();
    translator.scroll(0, 5, ScrollTranslator::Unit::surface);
    translator.scroll(1, -3, ScrollTranslator::Unit::surface);
    translator.end();
    struct Expected {
        double dx, dy;
        EventPhase phase;
    };
    // The first movement of a gesture is itself the began event and carries its delta, so begin()
    // sends nothing. The ended event has zero deltas.
    const Expected expected[] = {{0, -2, EventPhase::none},
                                 {0, -5, EventPhase::began},
                                 {-1, 3, EventPhase::changed},
                                 {0, 0, EventPhase::ended}};
    // Stops the test on a mismatch, since the loop uses the number of events to index expected.
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_TRUE(events[i].hasPreciseScrollingDeltas()) << i;
        EXPECT_DOUBLE_EQ(events[i].scrollingDeltaX(), expected[i].dx) << i;
        EXPECT_DOUBLE_EQ(events[i].scrollingDeltaY(), expected[i].dy) << i;
        EXPECT_EQ(events[i].phase(), expected[i].phase) << i;
        EXPECT_EQ(events[i].momentumPhase(), EventPhase::none) << i;
    }
}

TEST_F(ScrollTranslatorTest, MomentumDecaysOnTheClockAndCoversTheKineticDistance) {
    translator.decelerate(0, 5); // too slow to coast
    EXPECT_FALSE(translator.hasMomentum());

    translator.decelerate(0, 1000); // points per second, downwards
    EXPECT_TRUE(events.empty()) << "momentum starts on the next tick";
    // Long enough for the movement to die out, so this one call records the whole series.
    clock->advance(10);
    ASSERT_GE(events.size(), 3u);
    EXPECT_FALSE(translator.hasMomentum());
    EXPECT_EQ(events.front().momentumPhase(), EventPhase::began);
    EXPECT_EQ(events.back().momentumPhase(), EventPhase::ended);
    EXPECT_DOUBLE_EQ(events.back().scrollingDeltaY(), 0);
    double distance = 0;
    // Below any delta expected here, so the first comparison passes. The deltas are negative and
    // have to rise towards zero.
    double previous = -1e9;
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].phase(), EventPhase::none);
        if (i > 0 && i + 1 < events.size()) {
            EXPECT_EQ(events[i].momentumPhase(), EventPhase::changed) << i;
        }
        // The closing event is left out, as its delta is zero.
        if (i + 1 < events.size()) {
            EXPECT_LT(events[i].scrollingDeltaY(), 0) << "towards the end of the document";
            EXPECT_GT(events[i].scrollingDeltaY(), previous) << "slowing down";
            previous = events[i].scrollingDeltaY();
        }
        distance += events[i].scrollingDeltaY();
    }
    // v0 / friction, less the tail below the stopping speed.
    const double full = 1000 / ScrollTranslator::friction;
    EXPECT_NEAR(-distance, full, ScrollTranslator::minimumSpeed / ScrollTranslator::friction + 1);
    // A finished coast must leave no timer waiting on the clock.
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(ScrollTranslatorTest, ANewGestureStopsTheMomentum) {
    translator.decelerate(0, 800);
    clock->advance(0.1);
    const std::size_t coasting = events.size();
    ASSERT_GT(coasting, 2u);
    // Touching the pad while it coasts closes the momentum at once with exactly one event, without
    // waiting for a tick.
    translator.begin();
    ASSERT_EQ(events.size(), coasting + 1);
    EXPECT_EQ(events.back().momentumPhase(), EventPhase::ended);
    EXPECT_FALSE(translator.hasMomentum());
    clock->advance(5);
    // The count stays the same after 5 more seconds, so no tick of the stopped momentum still
    // fires.
    EXPECT_EQ(events.size(), coasting + 1);
}
