#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/AttributeDictionary.hpp"
#include "platform/text/TextAttachment.hpp"

#include <gtest/gtest.h>

using namespace platform;

TEST(AttributeDictionary, ComparesFontsColoursAndObjectsAsTheTextSystemDoes) {
    struct Case {
        const char* name;
        AttributeValue a, b;
        bool equal;
    };
    auto attachment = std::make_shared<TextAttachment>();
    const Color dynamic = Color::dynamic("x", [](const Appearance&) { return Color::white(0); });
    const Case cases[] = {
        {"fonts of one description and size", Font::systemFont(15), Font::systemFont(15), true},
        {"fonts of other sizes", Font::systemFont(15), Font::systemFont(14), false},
        {"colours of equal components", Color::rgb(1, 0, 0), Color::rgb(1, 0, 0), true},
        {"colours of other components", Color::rgb(1, 0, 0), Color::rgb(1, 0, 0, 0.5), false},
        {"copies of one dynamic colour", dynamic, Color(dynamic), true},
        {"one attachment", attachment, attachment, true},
        {"two attachments", attachment, std::make_shared<TextAttachment>(), false},
        {"a font and a colour", Font::systemFont(15), Color::rgb(0, 0, 0), false},
        {"a value and none", 1, AttributeValue(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
}

TEST(AttributeDictionary, ChangesAreCopyOnWrite) {
    const AttributeDictionary original{{"a", 1}, {"b", 2}};
    AttributeDictionary copy = original;
    EXPECT_TRUE(copy.isIdenticalTo(original));
    copy.set("c", 3);
    EXPECT_EQ(original.size(), 2u);
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(original.without("b"), AttributeDictionary({{"a", 1}}));
    EXPECT_EQ(original.merged({{"b", 5}, {"d", 4}}),
              AttributeDictionary({{"a", 1}, {"b", 5}, {"d", 4}}));
    copy.set("a", AttributeValue()); // an empty value removes the key
    EXPECT_FALSE(copy.contains("a"));
    EXPECT_EQ(*original.get<std::int64_t>("b"), 2);
    EXPECT_EQ(original.get<double>("b"), nullptr);
    EXPECT_EQ(AttributeDictionary(), AttributeDictionary().without("x"));
}

TEST(AttributeDictionary, AttachmentStringCarriesTheAttachment) {
    auto attachment = std::make_shared<TextAttachment>(std::make_shared<TextAttachmentCell>());
    const AttributedString text = attributedStringWithAttachment(attachment);
    EXPECT_EQ(text.string(), std::u16string(1, u'\uFFFC'));
    EXPECT_EQ(text.attribute(AttributeName::attachment, 0).attachment(), attachment);
    EXPECT_EQ(text.attributes(0).size(), 1u);
    const TextAttachmentCell& cell = *attachment->attachmentCell();
    EXPECT_EQ(cell.cellFrame(nullptr, Rect(0, 0, 100, 20), {}, 0), Rect());
}
