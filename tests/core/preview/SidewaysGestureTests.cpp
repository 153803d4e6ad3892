// The decisions of a sideways gesture, without a view: sequences of scroll events, each with
// whether the pointer is over a wide table, and what the gesture answers for each event.

#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/SidewaysGesture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using platform::Event;
using Phase = platform::EventPhase;
using Action = SidewaysGesture::Decision::Action;

// One scroll event and where the pointer is when it arrives. The defaults describe a precise event
// outside any phase, so a touchpad step names only its phase and a momentum step both phases,
// while a wheel step has to spell out both as none to reach the last field.
struct Step {
    // Answers the gesture's lookup, so it matters only on steps where the gesture asks. A gesture
    // begun outside the table stays with the document even when a later step says true.
    bool overTable; // else over plain text
    double dx;
    double dy;
    Phase phase = Phase::none;
    Phase momentum = Phase::none;
    bool precise = true; // false: a classic wheel counting lines
};

// A decision as text: "hold", "table 6" (the distance the table's text moves right), or
// "document -1,3 -1,3" (the deltas handed on, in order).
std::string describe(const SidewaysGesture::Decision& d, const RenderedTable& wide) {
    // Default stream formatting drops the point from whole numbers, so a distance of -6.0 reads
    // "table -6" and compares equal to the text in the cases.
    std::ostringstream out;
    switch (d.action) {
    case Action::hold:
        out << "hold";
        break;
    case Action::moveTable:
        // Tables are compared by the identity of their shared layout table, not by range. A
        // decision that carries no table or another one reads "other table", which no case
        // expects.
        out << (d.table && d.table->table == wide.table ? "table " : "other table ") << d.distance;
        break;
    case Action::toDocument:
        out << "document";
        // An empty list leaves the bare word "document", so held events that get lost or doubled
        // on replay show as a text mismatch.
        for (const Event& e : d.events)
            out << " " << e.scrollingDeltaX() << "," << e.scrollingDeltaY();
        break;
    }
    return out.str();
}

// A sequence fed to one gesture, the answer expected at each step, and the state it must leave
// behind.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> decisions; // one per step
    // A classic wheel leaves this at document even when it has just moved a table, because it is
    // no gesture that later events could continue.
    SidewaysGesture::Kind kind;         // afterwards
    std::size_t held;                   // events held afterwards
};

TEST(SidewaysGesture, DecidesWhereEachEventGoes) {
    using Kind = SidewaysGesture::Kind;
    // Movement adds up per axis from the start of the gesture. Steps of -2.9 and -2 make 4.9
    // points and are held; -3 and -2 make 5 and give "table -5", held part included. On a tie, as
    // with 6 points each way, the document wins. An end, a cancel or momentum compares the sums at
    // once: -2,1 then -1,0 is 3 against 1, hence "table -3". Once decided, the choice stands until
    // a wheel or a new gesture, so a step with the pointer off the table still answers "table 0".
    const Case cases[] = {
        {"held while undecided", {{true, -3, 1, Phase::began}}, {"hold"}, Kind::undecided, 1},
        {"decided for the table with the whole distance",
         {{true, -3, 1, Phase::began}, {true, -3, 0, Phase::changed}},
         {"hold", "table -6"},
         Kind::table,
         0},
        // Held below the decision distance, decided on reaching it, along either axis.
        {"4.9 points sideways are still held",
         {{true, -2.9, 0, Phase::began}, {true, -2, 0, Phase::changed}},
         {"hold", "hold"},
         Kind::undecided,
         2},
        {"exactly 5 points sideways decide for the table",
         {{true, -3, 0, Phase::began}, {true, -2, 0, Phase::changed}},
         {"hold", "table -5"},
         Kind::table,
         0},
        {"exactly 5 points down decide for the document",
         {{true, 0, 3, Phase::began}, {true, 0, 2, Phase::changed}},
         {"hold", "document 0,3 0,2"},
         Kind::document,
         0},
        {"decided for the document: held events replayed in order",
         {{true, -1, 3, Phase::began}, {true, -1, 3, Phase::changed}},
         {"hold", "document -1,3 -1,3"},
         Kind::document,
         0},
        {"equal movement goes to the document",
         {{true, -3, 3, Phase::began}, {true, -3, 3, Phase::changed}},
         {"hold", "document -3,3 -3,3"},
         Kind::document,
         0},
        {"an end decides early",
         {{true, -2, 1, Phase::began}, {true, -1, 0, Phase::ended}},
         {"hold", "table -3"},
         Kind::table,
         0},
        {"a cancel decides early",
         {{true, -1, 2, Phase::began}, {true, 0, 0, Phase::cancelled}},
         {"hold", "document -1,2 0,0"},
         Kind::document,
         0},
        {"momentum decides early",
         {{true, -2, 1, Phase::began}, {true, -1, 0, Phase::none, Phase::began}},
         {"hold", "table -3"},
         Kind::table,
         0},
        {"a table gesture swallows vertical movement and keeps its momentum off the table",
         {{true, -3, 0, Phase::began},
          {true, -3, 0, Phase::changed},
          {true, 0, 10, Phase::changed},
          {true, -4, 20, Phase::none, Phase::changed},
          {false, 0, 30, Phase::none, Phase::changed}},
         {"hold", "table -6", "table 0", "table -4", "table 0"},
         Kind::table,
         0},
        {"mayBegin starts a gesture like began",
         {{true, 0, 0, Phase::mayBegin}, {true, -6, 0, Phase::changed}},
         {"hold", "table -6"},
         Kind::table,
         0},
        {"a gesture begun outside every table scrolls the document",
         {{false, -1, 0, Phase::began}, {true, -10, 0, Phase::changed}},
         {"document -1,0", "document -10,0"},
         Kind::document,
         0},
        {"a new gesture begins undecided again",
         {{true, -6, 0, Phase::began}, {true, 0, 0, Phase::ended}, {true, -1, 0, Phase::began}},
         {"table -6", "table 0", "hold"},
         Kind::undecided,
         1},
        // A classic wheel counts lines of wheelLine points; Shift with a wheel arrives from the
        // host as a sideways wheel.
        {"a sideways wheel moves the table 24 points a line",
         {{true, -1, 0, Phase::none, Phase::none, false}},
         {"table -24"},
         Kind::document,
         0},
        {"a Shift wheel turned sideways by the host moves the table",
         {{true, 3, 0, Phase::none, Phase::none, false}},
         {"table 72"},
         Kind::document,
         0},
        {"a sideways wheel outside every table scrolls the document",
         {{false, -1, 0, Phase::none, Phase::none, false}},
         {"document -1,0"},
         Kind::document,
         0},
        {"a vertical wheel over the table scrolls the document",
         {{true, 0, -1, Phase::none, Phase::none, false}},
         {"document 0,-1"},
         Kind::document,
         0},
        {"a wheel ends an undecided gesture and replays it",
         {{true, -1, 1, Phase::began}, {true, 0, -1, Phase::none, Phase::none, false}},
         {"hold", "document -1,1 0,-1"},
         Kind::document,
         0},
        {"a sideways wheel drops the events an undecided gesture held",
         {{true, -1, 1, Phase::began},
          {true, -1, 0, Phase::none, Phase::none, false},
          {true, 0, -1, Phase::none, Phase::none, false}},
         {"hold", "table -24", "document 0,-1"},
         Kind::document,
         0},
        // Without the reset the momentum would still move the table.
        {"a wheel ends a table gesture",
         {{true, -6, 0, Phase::began},
          {true, 0, -1, Phase::none, Phase::none, false},
          {true, -4, 2, Phase::none, Phase::changed}},
         {"table -6", "document 0,-1", "document -4,2"},
         Kind::document,
         0},
    };
    auto wide = std::make_shared<FlexibleTextTable>();
    // Room to scroll sideways, as a table wider than its view has. The largest distance any case
    // expects is 72, well inside it.
    wide->maxScrollOffset = 300;
    const RenderedTable table{wide, platform::Range{10, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop below indexes the decisions by step, so a shorter list would be read past its
        // end. The assertion stops the whole test, and the trace names the case.
        ASSERT_EQ(c.steps.size(), c.decisions.size());
        // A fresh gesture for each case keeps state from leaking between cases, while the steps
        // within one case build on each other.
        SidewaysGesture gesture;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // The point is the same for every step; whether it lies over the table is decided by
            // the lookup alone.
            const Event event = Event::scrollWheel(platform::Point(5, 5), s.dx, s.dy, s.precise,
                                                   s.phase, s.momentum);
            // The return type is written out because the two returns, a table and nullopt, have
            // different types and could not be deduced as one.
            const auto decision = gesture.feed(event, [&]() -> std::optional<RenderedTable> {
                if (s.overTable)
                    return table;
                return std::nullopt;
            });
            EXPECT_EQ(describe(decision, table), c.decisions[i]) << "step " << i;
        }
        // The answers alone do not show what the gesture remembers, so its final kind and the
        // number of events it still holds are checked too.
        EXPECT_EQ(gesture.kind(), c.kind);
        EXPECT_EQ(gesture.heldEvents().size(), c.held);
    }
}

// The table under the pointer is looked up only where a decision needs it: a gesture's start
// and a classic wheel turned sideways.
TEST(SidewaysGesture, LooksTheTableUpOnlyWhenItDecides) {
    auto wide = std::make_shared<FlexibleTextTable>();
    const RenderedTable table{wide, platform::Range{0, 10}};
    SidewaysGesture gesture;
    int lookups = 0;
    auto lookup = [&]() -> std::optional<RenderedTable> {
        // Counts the calls and always finds the table, so only the gesture's own choices affect
        // the number.
        ++lookups;
        return table;
    };
    const platform::Point at(1, 1);
    gesture.feed(Event::scrollWheel(at, -1, 0, true, Phase::began), lookup);
    gesture.feed(Event::scrollWheel(at, -1, 0, true, Phase::changed), lookup);
    // The sum reaches 11 points here and decides for the table. It must use the table found at the
    // start, as must the momentum after it, or the count would pass 1.
    gesture.feed(Event::scrollWheel(at, -9, 0, true, Phase::changed), lookup);
    gesture.feed(Event::scrollWheel(at, -2, 0, true, Phase::none, Phase::changed), lookup);
    EXPECT_EQ(lookups, 1);
    // With no sideways movement the wheel goes to the document whatever lies under the pointer, so
    // no lookup is needed.
    gesture.feed(Event::scrollWheel(at, 0, -1, false), lookup); // a vertical wheel
    EXPECT_EQ(lookups, 1);
    gesture.feed(Event::scrollWheel(at, -1, 0, false), lookup); // a tilted wheel
    EXPECT_EQ(lookups, 2);
}

TEST(SidewaysGesture, ResetForgetsTheGestureAndItsHeldEvents) {
    auto wide = std::make_shared<FlexibleTextTable>();
    const RenderedTable table{wide, platform::Range{0, 10}};
    auto over = [&]() -> std::optional<RenderedTable> { return table; };
    const platform::Point at(1, 1);
    // One point stays below the decision distance and leaves one event held; six points pass it
    // with the first event and leave nothing held.
    for (double dx : {-1.0, -6.0}) { // undecided, then decided for the table
        SidewaysGesture gesture;
        gesture.feed(Event::scrollWheel(at, dx, 0, true, Phase::began), over);
        // Document is also the kind that a reset leaves, so without this check the expectations
        // below could pass with nothing to forget.
        ASSERT_NE(gesture.kind(), SidewaysGesture::Kind::document);
        gesture.reset();
        EXPECT_EQ(gesture.kind(), SidewaysGesture::Kind::document);
        EXPECT_FALSE(gesture.table());
        EXPECT_TRUE(gesture.heldEvents().empty());
        // Momentum of the old gesture goes to the document alone.
        const auto d =
            gesture.feed(Event::scrollWheel(at, -8, 0, true, Phase::none, Phase::began), over);
        // Eight points over a table would move it if the old gesture were still in force. The
        // single pair of deltas also shows that the event held in the first round is dropped, not
        // replayed ahead of the momentum.
        EXPECT_EQ(describe(d, table), "document -8,0");
    }
}

} // namespace
} // namespace quillmere
