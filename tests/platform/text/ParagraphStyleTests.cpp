/*
 * Checks the values of a new paragraph style, what makes two styles equal, and that text
 * attributes hold a style as it was when they were made. Styles are changed through
 * MutableParagraphStyle and then compared directly or as attribute values.
 */
#include "platform/text/AttributeDictionary.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextBlock.hpp"

#include <gtest/gtest.h>

using namespace platform;

TEST(ParagraphStyle, ANewStyleHasTheDocumentedDefaults) {
    const ParagraphStyle style;
    EXPECT_EQ(style.alignment(), TextAlignment::natural);
    EXPECT_EQ(style.firstLineHeadIndent(), 0);
    EXPECT_EQ(style.tailIndent(), 0);
    EXPECT_EQ(style.paragraphSpacingBefore(), 0);
    EXPECT_TRUE(style.tabStops().empty());
    EXPECT_TRUE(style.textBlocks().empty());
    EXPECT_EQ(style.defaultTabInterval(), 0);
    // A stored interval of 0 stands for no explicit choice; the effective interval is then 28.
    EXPECT_EQ(style.effectiveTabInterval(), 28);
    EXPECT_EQ(style, *ParagraphStyle::defaultStyle());
}

TEST(ParagraphStyle, EqualityCoversEveryPropertyAndBlocksByIdentity) {
    // Kept in a variable so that one of the changes can put a copy of this very block in its
    // place.
    auto block = std::make_shared<TextBlock>();
    MutableParagraphStyle base;
    base.setLineSpacing(2);
    base.setTextBlocks({block});
    base.setTabStops({{TextTabAlignment::right, 20}, {TextTabAlignment::left, 24}});

    // Each entry alters one property of a fresh copy of the base, so a property left out of the
    // comparison fails under its own name.
    const std::vector<std::pair<const char*, std::function<void(MutableParagraphStyle&)>>> changes =
        {
            {"alignment", [](auto& s) { s.setAlignment(TextAlignment::center); }},
            {"first line", [](auto& s) { s.setFirstLineHeadIndent(1); }},
            {"head", [](auto& s) { s.setHeadIndent(1); }},
            {"tail", [](auto& s) { s.setTailIndent(-12); }},
            {"line spacing", [](auto& s) { s.setLineSpacing(3); }},
            {"after", [](auto& s) { s.setParagraphSpacing(1); }},
            {"before", [](auto& s) { s.setParagraphSpacingBefore(1); }},
            {"tab kind",
             [](auto& s) {
                 // The positions stay at 20 and 24 and the first stop turns from right to left, so
                 // the kind alone makes the difference.
                 s.setTabStops({{TextTabAlignment::left, 20}, {TextTabAlignment::left, 24}});
             }},
            {"tab interval", [](auto& s) { s.setDefaultTabInterval(30); }},
            {"an equal but different block", [&](auto& s) { s.setTextBlocks({block->copy()}); }},
        };
    for (const auto& [name, change] : changes) {
        MutableParagraphStyle changed(base);
        // Equality before the change shows that the inequality after it comes from the change.
        EXPECT_EQ(changed, base) << name;
        change(changed);
        EXPECT_NE(changed, base) << name;
        // The same holds for the values carried as attributes.
        EXPECT_NE(AttributeValue(changed.copy()), AttributeValue(base.copy())) << name;
    }
}

TEST(ParagraphStyle, TextKeepsASnapshotOfAMutableStyle) {
    auto style = std::make_shared<MutableParagraphStyle>();
    style->setHeadIndent(10);
    // The snapshot is taken here, while the indent is 10. A dictionary that merely shared the
    // pointer would answer 99 below.
    const AttributeDictionary attributes{{AttributeName::paragraphStyle, style}};
    style->setHeadIndent(99); // changing the caller's object afterwards
    ASSERT_TRUE(attributes.get(AttributeName::paragraphStyle).paragraphStyle());
    EXPECT_EQ(attributes.get(AttributeName::paragraphStyle).paragraphStyle()->headIndent(), 10);

    // Given by value, it is stored the same way.
    EXPECT_EQ(AttributeValue(*style).paragraphStyle()->headIndent(), 99);

    MutableParagraphStyle other;
    // Takes over the properties of the other style, after which the two compare equal.
    other.setParagraphStyle(*style);
    EXPECT_EQ(other.headIndent(), 99);
    EXPECT_EQ(other, *style);
}
