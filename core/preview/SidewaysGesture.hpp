#pragma once
// Where the scroll events of the reading view go: to a wide table, which then scrolls sideways,
// or to the document. A touchpad gesture that begins over a table that can scroll is held back
// until it has moved decisionDistance points along either axis, then goes to the table (when it
// moved more sideways than down) or, replayed in order, to the document. A classic wheel (no
// phases) moves the table under the pointer when it turns more sideways than down (a tilted
// wheel, or Shift with a wheel, which the host reports as sideways), and ends any gesture.
//
// A value fed one event at a time; it answers what to do with each and keeps the events it
// holds back. It knows no view: the table under the pointer comes from the caller.

#include "core/render/MarkdownRenderer.hpp"
#include "platform/views/Event.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace quillmere {

class SidewaysGesture {
public:
    enum class Kind {
        document,  // the platform's own scrolling
        undecided, // began over a table; its events are held back
        table,     // scrolls its table sideways and nothing else
    };

    // What to do with one event.
    struct Decision {
        enum class Action {
            hold,       // nothing yet: the event is kept until the gesture is decided
            moveTable,  // move `table` by `distance`; the event goes no further
            toDocument, // hand `events` to the document, in this order
        };
        Action action = Action::toDocument;
        std::optional<RenderedTable> table; // for moveTable
        // For moveTable: points the table's text moves to the right, so its offset decreases
        // by this much; 0 moves nothing (a table gesture swallows its vertical movement).
        double distance = 0;
        std::vector<platform::Event> events; // for toDocument: held events first, then this one
    };

    // The table that an event at the pointer would move, or nothing; asked only when a
    // decision needs it (a gesture's start, a classic wheel turned sideways).
    using TableLookup = std::function<std::optional<RenderedTable>()>;

    // Scroll distance (points, along either axis) at which an undecided gesture is decided:
    // held while below it, decided on reaching it.
    static constexpr double decisionDistance = 5;
    // Points a classic wheel line moves a table.
    static constexpr double wheelLine = 24;

    Decision feed(const platform::Event& event, const TableLookup& tableAtPointer);
    // Forgets the gesture and drops its held events (a new rendering starts with no gesture).
    void reset();

    Kind kind() const { return kind_; }
    // The table of an undecided or table gesture.
    const std::optional<RenderedTable>& table() const { return table_; }
    // Events held back while the gesture is undecided; empty otherwise.
    const std::vector<platform::Event>& heldEvents() const { return held_; }

private:
    Decision classicWheel(const platform::Event& event, double dx, double dy,
                          const TableLookup& tableAtPointer);
    Decision undecided(const platform::Event& event, double dx, double dy);
    Decision moveTable(double distance);
    Decision toDocument(const platform::Event& event);

    Kind kind_ = Kind::document;
    std::optional<RenderedTable> table_; // set for undecided and table
    double heldX_ = 0;                   // points moved while undecided, sideways
    double heldY_ = 0;                   // and down
    std::vector<platform::Event> held_;
};

} // namespace quillmere
