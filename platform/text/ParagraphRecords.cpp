/*
 * Defers the cost of moving the records after an edit: one pending offset covers the tail of the
 * table, lookups add it on the fly, and settling writes it into the records and advances its
 * start. Code reading start or top directly from a record at or past the pending index must settle
 * first.
 */
#include "platform/text/ParagraphRecords.hpp"

namespace platform {

std::int64_t ParagraphRecords::startOf(std::size_t i) const {
    // With no shift pending, from is SIZE_MAX, so no record gets an offset.
    return records[i].start + (i >= shift.from ? shift.characters : 0);
}

double ParagraphRecords::topOf(std::size_t i) const {
    return records[i].top + (i >= shift.from ? shift.y : 0);
}

void ParagraphRecords::settleShift(std::size_t upTo) {
    if (!shift.active() || upTo <= shift.from)
        return;
    upTo = std::min(upTo, records.size());
    for (std::size_t i = shift.from; i < upTo; ++i) {
        records[i].start += shift.characters;
        records[i].top += shift.y;
    }
    // Advancing from past the settled records keeps them from being shifted twice.
    shift.from = upTo;
    if (shift.from >= records.size())
        shift = PendingShift();
}

void ParagraphRecords::settleAllShifts() { settleShift(records.size()); }

void ParagraphRecords::addShift(std::size_t from, std::int64_t characters, double y) {
    if (from >= records.size() || (characters == 0 && y == 0))
        return;
    if (!shift.active()) {
        shift = {from, characters, y};
        return;
    }
    // With 5 characters owed from record 2, adding 3 from record 4 writes 5 into records 2 and 3
    // and leaves 8 owed from 4.
    if (from > shift.from) {
        settleShift(from); // the records between owe only the old shift
        if (!shift.active()) {
            shift = {from, characters, y};
            return;
        }
    } else {
        // These records precede the pending range, so they take only the new shift now; from stays
        // put and its tail owes the sum.
        for (std::size_t i = from; i < shift.from; ++i) {
            records[i].start += characters;
            records[i].top += y;
        }
    }
    shift.characters += characters;
    shift.y += y;
}

std::size_t ParagraphRecords::recordAt(std::int64_t index) const {
    // The last record starting at or before index (the first when none does).
    const std::size_t after = partitionPoint([&](std::size_t i) { return startOf(i) <= index; });
    // Starts 0, 10, 20 and index 12 give after = 2, hence record 1; among equal starts the last
    // record wins.
    return after > 0 ? after - 1 : 0;
}

} // namespace platform
