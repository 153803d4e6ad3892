/*
 * Covers which observers a post reaches and what happens when the set of observers changes.
 * Observers are called within post(), so each test reads its results straight after it. Calls
 * follow the order of registration, and an observer given as a member function must not outlive
 * its listener.
 */
#include "platform/foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

using platform::Notification;
using platform::NotificationCenter;

namespace {
struct Listener {
    int heard = 0;
    void onNotification(const Notification&) { ++heard; }
};
} // namespace

TEST(NotificationCenter, DeliversByNameAndObject) {
    NotificationCenter center;
    int sender = 0, other = 0;
    std::vector<std::string> heard;
    center.addObserver("A", &sender,
                       [&](const Notification& n) { heard.push_back("A/sender " + n.name); });
    center.addObserver("A", nullptr,
                       [&](const Notification& n) { heard.push_back("A/any " + n.name); });
    center.addObserver("", nullptr,
                       [&](const Notification& n) { heard.push_back("any " + n.name); });
    // Posting A from sender reaches all three observers in the order they were added; from other,
    // the first drops out; posting B leaves only the third. That gives 3 + 2 + 1 entries.
    center.post("A", &sender);
    center.post("A", &other);
    center.post("B", &sender);
    const std::vector<std::string> expected = {"A/sender A", "A/any A", "any A",
                                               "A/any A",    "any A",   "any B"};
    EXPECT_EQ(heard, expected);
}

TEST(NotificationCenter, RemovalDuringDeliveryStopsLaterCalls) {
    NotificationCenter center;
    int calls = 0;
    // Declared ahead of the first observer, whose lambda captures it by reference, and filled in
    // only by the second addObserver(), so post() has to come after both.
    NotificationCenter::Token second;
    center.addObserver("A", nullptr, [&](const Notification&) {
        ++calls;
        center.removeObserver(second);
        center.addObserver("A", nullptr, [&](const Notification&) { calls += 100; });
    });
    second = center.addObserver("A", nullptr, [&](const Notification&) { calls += 10; });
    center.post("A", nullptr);
    EXPECT_EQ(calls, 1); // the removed one is not called, the added one not yet
}

TEST(NotificationCenter, WeakObserversGoAwayWithTheirObject) {
    NotificationCenter center;
    auto listener = std::make_shared<Listener>();
    center.addObserver(listener, &Listener::onNotification, "A", nullptr);
    center.post("A", nullptr);
    EXPECT_EQ(listener->heard, 1);
    listener.reset();
    center.post("A", nullptr); // must not call into the destroyed listener
    EXPECT_EQ(center.observerCount(), 0u);
}
