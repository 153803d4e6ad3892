/*
 * Exercises attributed text, a string with a list of runs that each carry one attribute
 * dictionary, through edits, attribute changes, lookups, enumeration, comparison and dumping. Many
 * tests start from the same three-run text, change it and compare the run dump with a written-out
 * answer, where [a,b) leaves out b. Ranges passed in are a location and a length instead. The last
 * two tests use a vector of one tag per character as the answer: it goes through the same edits
 * and is compared index by index.
 */
#include "platform/foundation/URL.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/text/MutableAttributedString.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

using namespace platform;

namespace {

AttributeDictionary tagged(std::int64_t tag) { return {{"tag", tag}}; }

// "aaaa" tag 1, "bbbb" tag 2, "cccc" tag 3.
MutableAttributedString threeRuns() {
    // The run edges lie at 4 and 8 and the length is 12; the ranges and dumps in the tests below
    // count on these numbers.
    MutableAttributedString text;
    text.append(u"aaaa", tagged(1));
    text.append(u"bbbb", tagged(2));
    text.append(u"cccc", tagged(3));
    return text;
}

} // namespace

// Plain replacement text has no attributes of its own, so the table fixes whose it takes: the
// first replaced character's if something is replaced, otherwise those of the character before,
// and at index 0 the first character's. For {2, 4} the characters 2 to 5, "aabb", go and x takes
// tag 1, giving [0,3); the two b left fill [3,5) and the c move to [5,9).
TEST(AttributedString, EditsAtRunEdgesKeepRunsRight) {
    struct Case {
        const char* name;
        Range range;
        std::u16string replacement;
        std::u16string text;
        std::string runs;
    };
    const Case cases[] = {
        {"insert at start takes the first run's attributes",
         {0, 0},
         u"x",
         u"xaaaabbbbcccc",
         "[0,5) tag=1\n[5,9) tag=2\n[9,13) tag=3\n"},
        {"insert at a run edge takes the run before",
         {4, 0},
         u"x",
         u"aaaaxbbbbcccc",
         "[0,5) tag=1\n[5,9) tag=2\n[9,13) tag=3\n"},
        {"insert at the end takes the last run",
         {12, 0},
         u"x",
         u"aaaabbbbccccx",
         "[0,4) tag=1\n[4,8) tag=2\n[8,13) tag=3\n"},
        {"replace starting at a run edge takes that run",
         {4, 2},
         u"xyz",
         u"aaaaxyzbbcccc",
         "[0,4) tag=1\n[4,9) tag=2\n[9,13) tag=3\n"},
        {"replace across an edge takes the first replaced",
         {2, 4},
         u"x",
         u"aaxbbcccc",
         "[0,3) tag=1\n[3,5) tag=2\n[5,9) tag=3\n"},
        {"delete a whole run", {4, 4}, u"", u"aaaacccc", "[0,4) tag=1\n[4,8) tag=3\n"},
        {"delete across two edges", {3, 6}, u"", u"aaaccc", "[0,3) tag=1\n[3,6) tag=3\n"},
        {"replace a whole run",
         {4, 4},
         u"yy",
         u"aaaayycccc",
         "[0,4) tag=1\n[4,6) tag=2\n[6,10) tag=3\n"},
        {"delete everything", {0, 12}, u"", u"", ""},
        {"range past the end is cut",
         {10, 50},
         u"",
         u"aaaabbbbcc",
         "[0,4) tag=1\n[4,8) tag=2\n[8,10) tag=3\n"},
    };
    for (const Case& c : cases) {
        MutableAttributedString text = threeRuns();
        text.replaceCharacters(c.range, c.replacement);
        EXPECT_EQ(text.string(), c.text) << c.name;
        EXPECT_EQ(text.dumpRuns(), c.runs) << c.name;
        EXPECT_TRUE(text.runs().isValid()) << c.name;
    }
}

TEST(AttributedString, BadRangesAreCutToTheText) {
    // A location of 10 plus this length does not fit in 64 bits, so the cases using it rule out
    // finding a range's end by plain addition.
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    struct Case {
        Range range;
        std::u16string text;
    };
    // A range is cut as an interval, not moved: {-5, 7} spans -5 up to 2, so two characters go,
    // while {-5, 2} ends at -3 and takes none.
    const Case cases[] = {
        {{-5, 7}, u"aabbbbcccc"},        // starts before the text
        {{-5, 2}, u"aaaabbbbcccc"},      // ends before the text
        {{10, huge}, u"aaaabbbbcc"},     // reaches far past the end
        {{huge, huge}, u"aaaabbbbcccc"}, // starts far past the end
        {{3, -4}, u"aaaabbbbcccc"},      // negative length
    };
    for (const Case& c : cases) {
        MutableAttributedString text = threeRuns();
        text.deleteCharacters(c.range);
        EXPECT_EQ(text.string(), c.text) << c.range;
        text.addAttribute("x", 1, c.range);
        EXPECT_TRUE(text.runs().isValid()) << c.range;
    }
}

TEST(AttributedString, AMovedFromStringIsEmptyAndUsable) {
    MutableAttributedString text = threeRuns();
    MutableAttributedString moved = std::move(text);
    EXPECT_EQ(moved.length(), 12);
    EXPECT_TRUE(text.runs().isValid()); // NOLINT(bugprone-use-after-move): the point of the test
    // Appending shows that text and runs were emptied together: with either left over from the
    // move, the new run would not stand alone at 0.
    text.append(u"new", tagged(4));
    EXPECT_EQ(text.dumpRuns(), "[0,3) tag=4\n");
}

TEST(AttributedString, DeletingARunMergesEqualNeighbours) {
    MutableAttributedString text;
    text.append(u"aa", tagged(1));
    text.append(u"bb", tagged(2));
    text.append(u"cc", tagged(1));
    // Taking out "bb" puts the two tag 1 runs side by side, and the deletion itself has to join
    // them.
    text.deleteCharacters({2, 2});
    EXPECT_EQ(text.dumpRuns(), "[0,4) tag=1\n");
}

TEST(AttributedString, InsertingAttributedTextMergesAtBothSeams) {
    MutableAttributedString text = threeRuns();
    MutableAttributedString inserted;
    inserted.append(u"B", tagged(2));
    inserted.append(u"C", tagged(3));
    inserted.append(u"B", tagged(2));
    // Index 6 splits "bbbb" in two. The first B joins the left half as [4,7), C stays alone at
    // [7,8), and the last B joins the right half as [8,11).
    text.replaceCharacters({6, 0}, inserted);
    EXPECT_EQ(text.string(), u"aaaabbBCBbbcccc");
    EXPECT_EQ(text.dumpRuns(),
              "[0,4) tag=1\n[4,7) tag=2\n[7,8) tag=3\n[8,11) tag=2\n[11,15) tag=3\n");
    EXPECT_TRUE(text.runs().isValid());
}

TEST(AttributedString, AttributeChangesSplitAndMergeRuns) {
    MutableAttributedString text = threeRuns();
    // Characters 2 to 5 are half of each of two runs, so both are split, and the halves with x
    // stay apart since their tags differ.
    text.addAttribute("x", std::int64_t(7), {2, 4});
    EXPECT_EQ(text.dumpRuns(),
              "[0,2) tag=1\n[2,4) tag=1 x=7\n[4,6) tag=2 x=7\n[6,8) tag=2\n[8,12) tag=3\n");
    text.removeAttribute("x", {0, 12});
    EXPECT_EQ(text.dumpRuns(), "[0,4) tag=1\n[4,8) tag=2\n[8,12) tag=3\n");
    text.setAttributes(tagged(9), {3, 6});
    EXPECT_EQ(text.dumpRuns(), "[0,3) tag=1\n[3,9) tag=9\n[9,12) tag=3\n");
    // Adding overwrites the value of a key already present, so all the runs become equal and
    // collapse into one.
    text.addAttributes(tagged(1), {0, 12});
    EXPECT_EQ(text.dumpRuns(), "[0,12) tag=1\n");
}

TEST(AttributedString, EffectiveAndLongestEffectiveRanges) {
    MutableAttributedString text = threeRuns();
    text.addAttribute("x", std::int64_t(1), {0, 6}); // runs: [0,4) [4,6) [6,8) [8,12)
    Range range;
    EXPECT_EQ(text.attributes(5, &range), tagged(2).with("x", std::int64_t(1)));
    EXPECT_EQ(range, Range(4, 2));
    // The limit spans [5,12), and the run [4,6) is cut to it, leaving one character.
    text.attributes(5, &range, Range(5, 7));
    EXPECT_EQ(range, Range(5, 1));

    // One key: its value agrees over runs that differ otherwise.
    const auto x = text.attribute("x", 1, &range);
    ASSERT_TRUE(x.integer());
    EXPECT_EQ(*x.integer(), 1);
    EXPECT_EQ(range, Range(0, 6));
    text.attribute("x", 1, &range, Range(2, 3));
    EXPECT_EQ(range, Range(2, 3));
    // An absent key has a range too: there is no x from 6 to the end, across the tag 2 and tag 3
    // runs.
    EXPECT_FALSE(text.attribute("x", 9, &range).hasValue());
    EXPECT_EQ(range, Range(6, 6));

    // Outside the text: nothing, without failing.
    EXPECT_TRUE(text.attributes(12, &range).empty());
    // An index equal to the length is already outside the text; the range is set to an empty one
    // there, so no earlier answer lingers in it.
    EXPECT_EQ(range, Range(12, 0));
    EXPECT_TRUE(text.attributes(-3, &range).empty());
}

TEST(AttributedString, EnumerationGivesMaximalRunsInsideTheRange) {
    MutableAttributedString text = threeRuns();
    text.addAttribute("x", std::int64_t(1), {2, 8});
    std::vector<std::pair<bool, Range>> seen;
    // The asked range [1,11) sticks out of x's [2,10) by one character at each side, and these
    // come back as pieces without a value. The tag edges at 4 and 8 cause no split, as only x is
    // compared.
    text.enumerateAttribute("x", {1, 10}, [&](const AttributeValue& value, Range range, bool&) {
        seen.emplace_back(value.hasValue(), range);
    });
    const std::vector<std::pair<bool, Range>> expected = {
        {false, {1, 1}}, {true, {2, 8}}, {false, {10, 1}}};
    EXPECT_EQ(seen, expected);

    std::vector<Range> ranges;
    text.enumerateAttributes({0, 12}, [&](const AttributeDictionary&, Range range, bool& stop) {
        ranges.push_back(range);
        stop = ranges.size() == 2;
    });
    EXPECT_EQ(ranges, (std::vector<Range>{{0, 2}, {2, 2}}));

    // Every range, including those that start and end inside runs, gives what asking run by run
    // for the longest range inside it gives.
    text.addAttribute("y", std::int64_t(2), {5, 4});
    // The added y brings the text to seven runs, with edges at 2, 4, 5, 8, 9 and 10. Letting end
    // equal start covers empty ranges too, where both lists must stay empty.
    for (std::int64_t start = 0; start <= text.length(); ++start)
        for (std::int64_t end = start; end <= text.length(); ++end) {
            const Range within{start, end - start};
            std::vector<std::pair<AttributeDictionary, Range>> walked, asked;
            text.enumerateAttributes(within, [&](const AttributeDictionary& a, Range r, bool&) {
                walked.emplace_back(a, r);
            });
            for (std::int64_t i = start; i < end;) {
                Range r;
                AttributeDictionary a = text.attributes(i, &r, within);
                asked.emplace_back(a, r);
                i = r.max();
            }
            EXPECT_EQ(walked, asked) << start << "..." << end;
        }
}

TEST(AttributedString, SubstringAndEquality) {
    MutableAttributedString text = threeRuns();
    AttributedString middle = text.attributedSubstring({2, 4});
    EXPECT_EQ(middle.string(), u"aabb");
    EXPECT_EQ(middle.dumpRuns(), "[0,2) tag=1\n[2,4) tag=2\n");

    MutableAttributedString same;
    same.append(u"aa", tagged(1));
    // Two appends with the same tag must equal the single run cut out above, so how a string was
    // built does not show in comparison.
    same.append(u"b", tagged(2));
    same.append(u"b", tagged(2));
    EXPECT_EQ(same, middle);
    same.addAttribute("tag", std::int64_t(5), {3, 1});
    EXPECT_NE(same, middle);
}

TEST(AttributedString, ValuesCompareByValueOrIdentity) {
    EXPECT_EQ(AttributeValue(3), AttributeValue(std::int64_t(3)));
    // The kind of number counts as well as its value: an integer 3 and a floating 3.0 differ.
    EXPECT_NE(AttributeValue(3), AttributeValue(3.0));
    EXPECT_EQ(AttributeValue("text"), AttributeValue(std::string("text")));
    auto object = std::make_shared<int>(1);
    EXPECT_EQ(AttributeValue(object), AttributeValue(object));
    EXPECT_NE(AttributeValue(object), AttributeValue(std::make_shared<int>(1)));
}

TEST(AttributedString, DumpShowsTheCommonValues) {
    const auto url = URL::make("https://e.org/");
    ASSERT_TRUE(url);
    MutableAttributedString text;
    text.append(u"ab", {{"c", Color::rgb(1, 0, 0)}, {"s", "x"}});
    // The keys are given as u then d, but the dump lists d first, so its order does not follow the
    // order written here.
    text.append(u"c", {{"u", *url}, {"d", 0.5}});
    EXPECT_EQ(text.dumpRuns(), "[0,2) c=Color(1,0,0,1) s=\"x\"\n[2,3) d=0.5 u=<https://e.org/>\n");
}

// Random edits checked against a model that keeps one tag per character: every character's
// attributes must match, runs must stay valid and maximal (no two neighbours equal).
TEST(AttributedString, RandomEditsAgreeWithAPerCharacterModel) {
    std::mt19937 random(12345);
    // Both ends are included: pick(length) can land behind the last character, and pick(4) has
    // five outcomes, the fifth being the default branch below.
    auto pick = [&](std::int64_t n) {
        return std::uniform_int_distribution<std::int64_t>(0, n)(random);
    };
    MutableAttributedString text;
    std::vector<std::int64_t> model; // tag per character; 0: no attributes
    auto dictionaryOf = [](std::int64_t tag) { return tag ? tagged(tag) : AttributeDictionary(); };
    for (int step = 0; step < 3000; ++step) {
        const auto length = static_cast<std::int64_t>(model.size());
        const std::int64_t location = pick(length);
        const std::int64_t count = pick(std::min<std::int64_t>(length - location, 6));
        const std::int64_t tag = pick(3);
        switch (pick(4)) {
        case 0: { // plain replacement: the new text takes the inherited attributes
            const std::int64_t inserted = pick(4);
            // Keeps 0, meaning no attributes, when the text is empty and there is no character to
            // inherit from.
            std::int64_t inherited = 0;
            if (count > 0)
                inherited = model[location];
            else if (location > 0)
                inherited = model[location - 1];
            else if (length > 0)
                inherited = model[0];
            text.replaceCharacters({location, count}, std::u16string(inserted, u'x'));
            model.erase(model.begin() + location, model.begin() + location + count);
            model.insert(model.begin() + location, inserted, inherited);
            break;
        }
        case 1: { // attributed replacement
            const std::int64_t inserted = pick(4);
            text.replaceCharacters(
                {location, count},
                AttributedString(std::u16string(inserted, u'y'), dictionaryOf(tag)));
            model.erase(model.begin() + location, model.begin() + location + count);
            model.insert(model.begin() + location, inserted, tag);
            break;
        }
        case 2:
            text.setAttributes(dictionaryOf(tag), {location, count});
            std::fill(model.begin() + location, model.begin() + location + count, tag);
            break;
        case 3:
            text.removeAttribute("tag", {location, count});
            // The text uses no key but tag, so removing it leaves an empty dictionary, which the
            // model writes as 0.
            std::fill(model.begin() + location, model.begin() + location + count, 0);
            break;
        default:
            text.append(std::u16string(2, u'z'), dictionaryOf(tag));
            model.insert(model.end(), 2, tag);
            break;
        }
        // Stops at the first mismatch, as later steps would build on a text and model that no
        // longer agree; the lookups below also need equal lengths.
        ASSERT_EQ(text.length(), static_cast<std::int64_t>(model.size())) << step;
        ASSERT_TRUE(text.runs().isValid()) << step;
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(text.attributes(static_cast<std::int64_t>(i)), dictionaryOf(model[i]))
                << "step " << step << " index " << i;
        for (std::size_t r = 1; r < text.runs().count(); ++r)
            ASSERT_FALSE(text.runs().attributesOf(r) == text.runs().attributesOf(r - 1))
                << "step " << step << ": runs " << r - 1 << " and " << r << " should be one";
    }
}

// A long run list, where a lookup near the last edit is answered from the runs around it: edits
// far apart and close together, each followed by a lookup of every character.
TEST(AttributedString, LookupsInALongRunListAgreeWithAModelAfterEditsAnywhere) {
    MutableAttributedString text;
    std::vector<std::int64_t> model;
    for (std::int64_t run = 0; run < 600; ++run) {
        // Cycling through 1, 2 and 3 makes neighbouring runs differ, so nothing merges and the 600
        // runs cover 1800 characters.
        const std::int64_t tag = run % 3 + 1;
        text.append(u"abc", tagged(tag));
        model.insert(model.end(), 3, tag);
    }
    struct Step {
        std::int64_t location;
        std::int64_t length;
        std::int64_t tag; // 0: typing "xy", which takes the attributes around it
    };
    // Each location refers to the text as the steps before left it, so their order counts. The
    // first types at 900: character 899 lies in run 299, whose tag is 299 % 3 + 1 = 3, so "xy"
    // takes 3 and the text grows to 1802. The step {1798, 0, 3} sets attributes over nothing and
    // must change nothing.
    const Step steps[] = {
        {900, 0, 0},  {901, 4, 3}, {10, 2, 0},   {1790, 7, 2}, {5, 30, 1},   {902, 0, 0},
        {860, 90, 2}, {0, 3, 0},   {1200, 1, 1}, {1199, 2, 0}, {1798, 0, 3}, {400, 200, 0},
    };
    for (const Step& step : steps) {
        if (step.tag == 0) {
            // Read before the erase below, which would remove or shift characters. The clamp makes
            // an insertion at 0 look at the first character.
            const std::int64_t inherited =
                step.length > 0 ? model[step.location]
                                : model[std::max<std::int64_t>(step.location - 1, 0)];
            text.replaceCharacters({step.location, step.length}, u"xy");
            model.erase(model.begin() + step.location, model.begin() + step.location + step.length);
            model.insert(model.begin() + step.location, 2, inherited);
        } else {
            text.setAttributes(tagged(step.tag), {step.location, step.length});
            std::fill(model.begin() + step.location, model.begin() + step.location + step.length,
                      step.tag);
        }
        ASSERT_TRUE(text.runs().isValid()) << step.location;
        // Guards the test's own premise: if the steps merged or deleted too many runs, the list
        // would no longer be a long one.
        ASSERT_GT(text.runs().count(), 200u);
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(text.attributes(static_cast<std::int64_t>(i)), tagged(model[i]))
                << "after the edit at " << step.location << ", index " << i;
    }
}
