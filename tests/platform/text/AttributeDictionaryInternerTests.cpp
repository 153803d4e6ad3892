/*
 * Checks that interning maps equal dictionaries to one shared instance while different ones stay
 * separate, and that a full interner empties itself without harming what it already handed out.
 * Equality and identity are tested apart: the inputs are built anew for every call, so an
 * identical result can only come from the interner finding its earlier entry.
 */
#include "platform/text/AttributeDictionaryInterner.hpp"

#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/ParagraphStyle.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace platform;

namespace {

// Made afresh at each call, as a styler makes a run's dictionary: equal, never identical.
AttributeDictionary bodyRun(const Color& color) {
    return AttributeDictionary{{AttributeName::font, Font::systemFont(14)},
                               {AttributeName::foregroundColor, color}};
}

} // namespace

TEST(AttributeDictionaryInternerTest, EqualDictionariesComeBackAsOneAndOthersStayApart) {
    MutableParagraphStyle indented;
    indented.setHeadIndent(12);
    // A new object each time with the same contents, so a match has to come from comparing the
    // styles and not their pointers.
    const auto style = [&] { return std::make_shared<const ParagraphStyle>(indented); };
    // Made once and copied into each run, because the case relies on copies of one dynamic colour
    // being equal.
    const Color dynamic =
        Color::dynamic("test.accent", [](const Appearance&) { return Color::rgb(0.2, 0.4, 0.6); });
    const std::vector<std::pair<const char*, std::function<AttributeDictionary()>>> cases = {
        {"static colour", [] { return bodyRun(Color::rgb(0.1, 0.2, 0.3)); }},
        {"dynamic colour", [&] { return bodyRun(dynamic); }},
        {"integer",
         [] {
             return AttributeDictionary{{AttributeName::underlineStyle, 1}};
         }},
        {"text",
         [] {
             return AttributeDictionary{{"custom", std::string("x")}};
         }},
        {"paragraph style equal by value",
         [&] {
             return AttributeDictionary{{AttributeName::paragraphStyle, style()}};
         }},
    };
    AttributeDictionaryInterner interner;
    std::vector<AttributeDictionary> kept;
    for (const auto& [what, make] : cases) {
        const AttributeDictionary first = interner.intern(make());
        const AttributeDictionary again = interner.intern(make());
        EXPECT_TRUE(again.isIdenticalTo(first)) << what;
        // Compared with a third, uninterned dictionary, to show that sharing did not alter the
        // contents.
        EXPECT_EQ(again, make()) << what;
        kept.push_back(first);
    }
    // Compares each pair of different cases once; the kept dictionaries are in the order of the
    // cases, so the indexes also name them.
    for (std::size_t i = 0; i < kept.size(); ++i)
        for (std::size_t j = i + 1; j < kept.size(); ++j)
            EXPECT_FALSE(kept[i] == kept[j]) << cases[i].first << " / " << cases[j].first;
    // Ten calls so far but five entries: the second call of each case added nothing.
    EXPECT_EQ(interner.size(), cases.size());

    // Close values are not equal values.
    EXPECT_FALSE(interner.intern(bodyRun(Color::rgb(0.1, 0.2, 0.31))).isIdenticalTo(kept[0]));
    EXPECT_TRUE(interner.intern(AttributeDictionary()).empty());
}

TEST(AttributeDictionaryInternerTest, AFullInternerStartsAfreshAndWhatItGaveStaysValid) {
    AttributeDictionaryInterner interner(3);
    std::vector<AttributeDictionary> given;
    for (int level = 1; level <= 4; ++level)
        given.push_back(
            interner.intern(AttributeDictionary{{AttributeName::underlineStyle, level}}));
    // With a capacity of 3, levels 1 to 3 fill the interner; level 4 finds it full, so the old
    // entries go and it is stored alone.
    EXPECT_EQ(interner.size(), 1u) << "the fourth started afresh";
    // The interner has let go of levels 1 to 3, so their values must live on through the copies in
    // the vector.
    for (int level = 1; level <= 4; ++level) {
        const std::int64_t* kept =
            given[std::size_t(level - 1)].get<std::int64_t>(AttributeName::underlineStyle);
        ASSERT_TRUE(kept);
        EXPECT_EQ(*kept, level);
    }
    // Found again among the newer ones.
    EXPECT_TRUE(interner.intern(AttributeDictionary{{AttributeName::underlineStyle, 4}})
                    .isIdenticalTo(given[3]));
}
