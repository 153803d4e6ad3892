/*
 * Checks AttributeDictionary as a value type: how its values compare, how copies share storage
 * until one changes, and how merging and removing keys behave. Copying gives a dictionary
 * identical to its source, and a later change must reach only the one it is made on, whether that
 * is the sole owner or one of several. Equality depends on the contents alone, not on the steps
 * that led to them. One test also covers the attributed string that carries an attachment.
 */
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
    // Fonts and plain colours compare by what they describe, attachments by object: two
    // attachments made alike still differ. Values of different kinds are unequal, and so are a set
    // value and an empty one.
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
    // The storage is shared up to here, so this call has to detach the copy first; otherwise the
    // original would gain "c" too.
    copy.set("c", 3);
    EXPECT_EQ(original.size(), 2u);
    EXPECT_EQ(copy.size(), 3u);
    // without() and merged() return new dictionaries and leave the receiver as it was, which is
    // why they work on a const one.
    EXPECT_EQ(original.without("b"), AttributeDictionary({{"a", 1}}));
    // For a key in both, the argument wins: "b" becomes 5.
    EXPECT_EQ(original.merged({{"b", 5}, {"d", 4}}),
              AttributeDictionary({{"a", 1}, {"b", 5}, {"d", 4}}));
    copy.set("a", AttributeValue()); // an empty value removes the key
    EXPECT_FALSE(copy.contains("a"));
    EXPECT_EQ(*original.get<std::int64_t>("b"), 2);
    // Asking for another type than the stored one gives null; the integer is not converted.
    EXPECT_EQ(original.get<double>("b"), nullptr);
    // Removing a key that is not there is harmless, even from an empty dictionary.
    EXPECT_EQ(AttributeDictionary(), AttributeDictionary().without("x"));
}

TEST(AttributeDictionary, AttachmentStringCarriesTheAttachment) {
    auto attachment = std::make_shared<TextAttachment>(std::make_shared<TextAttachmentCell>());
    const AttributedString text = attributedStringWithAttachment(attachment);
    // The attachment stands in the text as a single object replacement character, so it takes up
    // one index and its attributes sit at index 0.
    EXPECT_EQ(text.string(), std::u16string(1, u'\uFFFC'));
    EXPECT_EQ(text.attribute(AttributeName::attachment, 0).attachment(), attachment);
    EXPECT_EQ(text.attributes(0).size(), 1u);
    const TextAttachmentCell& cell = *attachment->attachmentCell();
    // A plain cell takes no room, whatever line fragment it is offered.
    EXPECT_EQ(cell.cellFrame(nullptr, Rect(0, 0, 100, 20), {}, 0), Rect());
}

TEST(AttributeDictionary, MergeKeepsKeysInOrderAndTakesTheOtherValues) {
    // The keys of each dictionary, in iteration order, with their integer values.
    auto entries = [](const AttributeDictionary& dictionary) {
        std::string text;
        // The dereference relies on every value in the cases being an integer.
        for (const auto& [key, value] : dictionary)
            text += key + "=" + std::to_string(*value.integer()) + " ";
        return text;
    };
    struct Case {
        AttributeDictionary a, b;
        std::string merged;
    };
    // The expected strings are in key order, so they check the place of each key as well as its
    // value. The cases cover interleaved keys, a shared key and an empty dictionary on either
    // side.
    const Case cases[] = {
        {{{"b", 1}, {"d", 2}}, {{"a", 3}, {"c", 4}, {"e", 5}}, "a=3 b=1 c=4 d=2 e=5 "},
        {{{"a", 1}, {"b", 2}}, {{"b", 7}}, "a=1 b=7 "},
        {{{"a", 1}}, {{"a", 2}, {"z", 3}}, "a=2 z=3 "},
        {{}, {{"a", 1}}, "a=1 "},
        {{{"a", 1}}, {}, "a=1 "},
    };
    for (const Case& c : cases) {
        const AttributeDictionary merged = c.a.merged(c.b);
        EXPECT_EQ(entries(merged), c.merged);
        // Reaches the same contents by a longer way. In the second case b=7 merged with a=1 b=2
        // gives a=1 b=2, and merging b=7 again gives a=1 b=7.
        EXPECT_EQ(merged, c.b.merged(c.a).merged(c.b)); // equality does not depend on history
    }
}

TEST(AttributeDictionary, SettingAKeyChangesOnlyThatCopy) {
    AttributeDictionary sole{{"a", 1}};
    sole.set("a", 2); // the only owner: changed in place
    EXPECT_EQ(*sole.get<std::int64_t>("a"), 2);
    const AttributeDictionary shared = sole;
    // There are two owners now, so the same call that was free to change in place must copy first.
    sole.set("a", 3);
    EXPECT_EQ(*shared.get<std::int64_t>("a"), 2);
    EXPECT_EQ(*sole.get<std::int64_t>("a"), 3);
    sole.remove("a");
    EXPECT_TRUE(sole.empty());
    EXPECT_EQ(sole.begin(), sole.end());
    EXPECT_EQ(shared.size(), 1u);
}

TEST(AttributeDictionary, CopiesMovesAndEmptyingKeepValuesApart) {
    AttributeDictionary dictionary{{"a", 1}, {"b", 2}};
    AttributeDictionary moved = std::move(dictionary);
    EXPECT_TRUE(dictionary.empty()); // NOLINT(bugprone-use-after-move): a moved-from one is empty
    dictionary.set("c", 3);          // and usable
    EXPECT_EQ(dictionary, AttributeDictionary({{"c", 3}}));
    EXPECT_EQ(moved, AttributeDictionary({{"a", 1}, {"b", 2}}));

    // A copy made and dropped leaves the original the sole owner again: changing it then must
    // still not reach a copy that is alive.
    AttributeDictionary kept = moved;
    { AttributeDictionary dropped = moved; }
    // The storage is still shared with the surviving copy; dropping the other one must not make
    // this look like the sole owner.
    moved.set("a", 7);
    EXPECT_EQ(*kept.get<std::int64_t>("a"), 1);
    // Assigning an empty dictionary gives up the last other share of the storage.
    kept = AttributeDictionary();
    moved.set("a", 8); // sole owner: changed in place
    EXPECT_EQ(*moved.get<std::int64_t>("a"), 8);

    // Source and target are the same storage here, so the merge must not lose or repeat entries
    // while it reads from what it writes.
    moved.merge(moved);
    EXPECT_EQ(moved, AttributeDictionary({{"a", 8}, {"b", 2}}));
    moved.remove("a");
    moved.remove("b");
    EXPECT_TRUE(moved.empty());
    // Stronger than being equal: a dictionary emptied key by key is identical to one that never
    // held anything.
    EXPECT_TRUE(moved.isIdenticalTo(AttributeDictionary()));
    EXPECT_EQ(moved.begin(), moved.end());
}
