// Edges of the layout manager's queries and bookkeeping: a range that starts where a line starts
// meets no line before it (between paragraphs and inside a wrapped one), and a composition keeps
// its place when text is inserted at its index or removed just before it.

#include "LayoutTestSupport.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using testing::TextSystem;

TEST(LayoutManagerEdges, ARangeStartingAtALineMeetsNoLineBeforeIt) {
    TextSystem<> t(400);
    t.append(u"First line.\nSecond line.\nThird line.");
    LayoutManager& lm = *t.layoutManager;
    struct Case {
        Range range;
        std::vector<std::int64_t> lineStarts; // of the fragments visited, in order
    };
    const Case cases[] = {
        {{12, 3}, {12}},      // inside the second line, from its start
        {{11, 1}, {0}},       // the first line's break alone
        {{11, 2}, {0, 12}},   // the break and the second line's first character
        {{12, 14}, {12, 25}}, // from the second line's start into the third
        {{25, 0}, {}},        // nothing
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> starts;
        lm.enumerateLineFragments(c.range, [&](Rect, Rect, TextContainer*, Range line, bool&) {
            starts.push_back(line.location);
        });
        EXPECT_EQ(starts, c.lineStarts) << c.range.location << "+" << c.range.length;
        if (!c.lineStarts.empty()) {
            // The bounding rectangle of a range from a line's start lies on that line alone.
            const Rect bounds = lm.boundingRect(c.range);
            EXPECT_EQ(bounds.minY(), lm.lineFragmentRect(c.lineStarts.front()).minY());
        }
    }
}

// The same inside one paragraph that wraps: a range from the start of a wrapped line meets that
// line and the ones after, and moving the fragment of that range moves no line above it.
TEST(LayoutManagerEdges, ARangeStartingAtAWrappedLineMeetsThatLineFirst) {
    TextSystem<> t(120);
    t.append(u"A paragraph long enough to wrap over several lines of a narrow container.");
    LayoutManager& lm = *t.layoutManager;
    std::vector<Range> lines;
    lm.enumerateLineFragments({0, t.storage->length()}, [&](Rect, Rect, TextContainer*, Range line,
                                                            bool&) { lines.push_back(line); });
    ASSERT_GE(lines.size(), 3u);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::vector<Range> met;
        lm.enumerateLineFragments(
            {lines[k].location, 1},
            [&](Rect, Rect, TextContainer*, Range line, bool&) { met.push_back(line); });
        EXPECT_EQ(met, std::vector<Range>{lines[k]}) << "line " << k;
    }
    const Rect above = lm.lineFragmentRect(lines[0].location);
    const Rect second = lm.lineFragmentRect(lines[1].location);
    const Rect used = lm.lineFragmentUsedRect(lines[1].location);
    lm.setLineFragmentRect(second.offsetBy(10, 0), lines[1], used.offsetBy(10, 0));
    EXPECT_EQ(lm.lineFragmentRect(lines[0].location), above);
    EXPECT_EQ(lm.lineFragmentRect(lines[1].location), second.offsetBy(10, 0));
}

TEST(LayoutManagerEdges, ACompositionKeepsItsPlaceInTheTextAroundIt) {
    struct Case {
        const char* name;
        Range replaced;
        const char16_t* replacement;
        std::int64_t index; // of the composition afterwards
    };
    const Case cases[] = {
        {"text inserted at its index goes before it", {5, 0}, u"XY", 7},
        {"text inserted after it leaves it", {6, 0}, u"XY", 5},
        {"text removed just before it", {3, 2}, u"", 3},
        {"text replaced around it", {4, 3}, u"abcd", 8},
    };
    for (const Case& c : cases) {
        TextSystem<> t(400);
        t.append(u"0123456789");
        t.layoutManager->setMarkedText(u"ka", 5);
        t.storage->replaceCharacters(c.replaced, c.replacement);
        EXPECT_EQ(t.layoutManager->markedTextIndex(), c.index) << c.name;
        EXPECT_EQ(t.layoutManager->markedText(), u"ka") << c.name;
    }
}

} // namespace
} // namespace platform
