#include "core/preview/SidewaysGesture.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillmere {

using platform::Event;
using platform::EventPhase;
using Decision = SidewaysGesture::Decision;

Decision SidewaysGesture::feed(const Event& event, const TableLookup& tableAtPointer) {
    const double scale = event.hasPreciseScrollingDeltas() ? 1 : wheelLine;
    const double dx = event.scrollingDeltaX() * scale;
    const double dy = event.scrollingDeltaY() * scale;
    const EventPhase phase = event.phase();
    const EventPhase momentum = event.momentumPhase();

    if (phase == EventPhase::none && momentum == EventPhase::none)
        return classicWheel(event, dx, dy, tableAtPointer);

    if (platform::containsAny(phase, EventPhase::began | EventPhase::mayBegin)) {
        table_ = tableAtPointer();
        kind_ = table_ ? Kind::undecided : Kind::document;
        heldX_ = heldY_ = 0;
    }

    switch (kind_) {
    case Kind::table:
        // Vertical movement of a table gesture, momentum included, never reaches the document.
        return moveTable(dx);
    case Kind::undecided:
        return undecided(event, dx, dy);
    case Kind::document:
        break;
    }
    return toDocument(event);
}

void SidewaysGesture::reset() {
    kind_ = Kind::document;
    table_.reset();
    heldX_ = heldY_ = 0;
    held_.clear();
}

Decision SidewaysGesture::classicWheel(const Event& event, double dx, double dy,
                                       const TableLookup& tableAtPointer) {
    // A wheel ends whatever gesture was in progress; sideways over a wide table it moves the
    // table, even against its end, and the events an undecided gesture held are dropped.
    kind_ = Kind::document;
    if (std::abs(dx) > std::abs(dy)) {
        if (auto found = tableAtPointer()) {
            table_ = std::move(found);
            Decision decision = moveTable(dx);
            table_.reset();
            return decision;
        }
    }
    table_.reset();
    return toDocument(event);
}

Decision SidewaysGesture::undecided(const Event& event, double dx, double dy) {
    const double x = heldX_ + dx;
    const double y = heldY_ + dy;
    const EventPhase phase = event.phase();
    const bool ending = event.momentumPhase() != EventPhase::none ||
                        platform::containsAny(phase, EventPhase::ended | EventPhase::cancelled);
    if (!ending && std::max(std::abs(x), std::abs(y)) < decisionDistance) {
        heldX_ = x;
        heldY_ = y;
        held_.push_back(event);
        return Decision{Decision::Action::hold, std::nullopt, 0, {}};
    }
    heldX_ = heldY_ = 0;
    if (std::abs(x) > std::abs(y)) {
        // The whole sideways distance at once; the held events are dropped.
        kind_ = Kind::table;
        return moveTable(x);
    }
    kind_ = Kind::document;
    table_.reset();
    return toDocument(event);
}

Decision SidewaysGesture::moveTable(double distance) {
    held_.clear();
    return Decision{Decision::Action::moveTable, table_, distance, {}};
}

Decision SidewaysGesture::toDocument(const Event& event) {
    // The document receives an undecided gesture's events late, but all of them, in order.
    Decision decision{Decision::Action::toDocument, std::nullopt, 0, std::exchange(held_, {})};
    decision.events.push_back(event);
    return decision;
}

} // namespace quillmere
