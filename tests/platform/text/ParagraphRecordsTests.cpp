#include "platform/text/ParagraphRecords.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using platform::ParagraphRecord;
using platform::ParagraphRecords;

namespace {

// `count` records of 10 characters and 20 points each, starting at 0.
ParagraphRecords table(std::size_t count) {
    ParagraphRecords result;
    for (std::size_t i = 0; i < count; ++i) {
        ParagraphRecord record;
        record.start = std::int64_t(10 * i);
        record.length = 10;
        record.top = 20.0 * double(i);
        result.records.push_back(record);
    }
    return result;
}

} // namespace

// A shift is owed by the records from its index on; a shift added before it is applied to the
// records between at once, one added after it settles the old shift up to there; both add up.
TEST(ParagraphRecords, ShiftsAreOwedAndSettled) {
    struct Step {
        std::size_t from;
        std::int64_t characters;
        double y;
    };
    struct Case {
        std::vector<Step> steps;
        std::vector<std::int64_t> starts; // startOf(0 ... 5)
        std::vector<double> tops;         // topOf(0 ... 5)
        std::size_t owedFrom;             // shift.from afterwards
    };
    const Case cases[] = {
        {{{2, 5, 3}}, {0, 10, 25, 35, 45, 55}, {0, 20, 43, 63, 83, 103}, 2},
        {{{3, 5, 3}, {1, 1, 1}}, {0, 11, 21, 36, 46, 56}, {0, 21, 41, 64, 84, 104}, 3},
        {{{1, 5, 3}, {4, -2, -1}}, {0, 15, 25, 35, 43, 53}, {0, 23, 43, 63, 82, 102}, 4},
        {{{2, 0, 0}}, {0, 10, 20, 30, 40, 50}, {0, 20, 40, 60, 80, 100}, SIZE_MAX},
        {{{6, 5, 5}}, {0, 10, 20, 30, 40, 50}, {0, 20, 40, 60, 80, 100}, SIZE_MAX},
    };
    for (const Case& c : cases) {
        ParagraphRecords records = table(6);
        for (const Step& step : c.steps)
            records.addShift(step.from, step.characters, step.y);
        EXPECT_EQ(records.shift.from, c.owedFrom);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(records.startOf(i), c.starts[i]) << i;
            EXPECT_EQ(records.topOf(i), c.tops[i]) << i;
            EXPECT_EQ(records.endOf(i), c.starts[i] + 10) << i;
        }
        records.settleAllShifts();
        EXPECT_FALSE(records.shift.active());
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(records.records[i].start, c.starts[i]) << i;
            EXPECT_EQ(records.records[i].top, c.tops[i]) << i;
        }
    }
}

// recordAt answers the record holding an index wherever the last lookup was, shifts included.
TEST(ParagraphRecords, LookupFindsTheRecordFromAnyHint) {
    ParagraphRecords records = table(500);
    records.addShift(250, 7, 0);
    const std::int64_t indices[] = {0, 9, 10, 2499, 2500, 2506, 2507, 4000, 4999 + 7, 1234, 3};
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::int64_t index : indices) {
            std::size_t expected = 0;
            for (std::size_t i = 0; i < records.records.size(); ++i)
                if (records.startOf(i) <= index)
                    expected = i;
            EXPECT_EQ(records.recordAt(index), expected) << index;
        }
    }
}
