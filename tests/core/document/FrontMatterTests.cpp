#include "core/document/FrontMatter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using quillmere::FrontMatter;

namespace {

std::string describe(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(unit));
            out += buffer;
        }
    }
    return out;
}

struct Block {
    std::u16string yaml;
    std::int64_t utf16Length;
};

struct Case {
    std::u16string text;
    std::optional<Block> expected; // nothing: the text has no front matter
};

} // namespace

TEST(FrontMatter, Detect) {
    const Case cases[] = {
        {u"---\ntitle: A\n---\nBody", Block{u"title: A", 17}},
        // CR LF before the closing line is one terminator.
        {u"---\r\na: 1\r\n...\r\n# H", Block{u"a: 1", 16}},
        // Trailing spaces and tabs after a delimiter are allowed.
        {u"--- \t\na\n---  \nb", Block{u"a", 14}},
        {u" ---\na\n---\n", std::nullopt},
        {u"...\na\n...\n", std::nullopt},
        {u"+++\na\n+++\n", std::nullopt},
        {u"----\na\n----\n", std::nullopt},
        // An indented closer does not close; nothing below does either.
        {u"---\na\n ---\n", std::nullopt},
        // The second line is itself the closer: an empty block.
        {u"---\n---\n", Block{u"", 8}},
        {u"---\n\n---\n", std::nullopt},
        {u"---\n \t \n---\n", std::nullopt},
        // Unicode white space counts as blank, also with a mark on it (one character).
        {u"---\n\u3000\u00A0\n---\n", std::nullopt},
        {u"---\n \u0301\n---\n", std::nullopt},
        // A mark on its own is no white space.
        {u"---\n\u0301\n---\n", Block{u"\u0301", 10}},
        {u"---", std::nullopt},
        {u"---\n", std::nullopt},
        {u"---\r\n", std::nullopt},
        {u"---\na\nb\n", std::nullopt},
        {u"---\na", std::nullopt},
        // A closing line without terminator ends the text and the block.
        {u"---\na\n---", Block{u"a", 9}},
        // What would be a rule and a paragraph is front matter.
        {u"---\nSome text\n...\nmore", Block{u"Some text", 18}},
        // Every terminator but the last is kept as it is.
        {u"---\na\rb\r\nc\u2028d\u0085e\n---\n", Block{u"a\rb\r\nc\u2028d\u0085e", 19}},
        // Any of the terminators ends a delimiter line; CR LF counts as one.
        {u"---\u2029a\u000B...\u000Cx", Block{u"a", 10}},
        {u"---\ra\r---\r", Block{u"a", 10}},
        // UTF-16 units, not bytes or characters.
        {u"---\n\u00e9\n---\n", Block{u"\u00e9", 10}},
        {u"---\n\U0001F600\n---\n", Block{u"\U0001F600", 11}},
        // Only the first closer counts.
        {u"---\na\n...\nb\n---\n", Block{u"a", 10}},
        {u"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.text));
        const auto detection = FrontMatter::detect(c.text);
        ASSERT_EQ(detection.has_value(), c.expected.has_value());
        if (!detection)
            continue;
        EXPECT_EQ(describe(detection->frontMatter.yaml()), describe(c.expected->yaml));
        EXPECT_EQ(detection->frontMatter.utf16Length(), c.expected->utf16Length);
        EXPECT_EQ(detection->bodyStart, static_cast<std::size_t>(c.expected->utf16Length));
    }
}

TEST(FrontMatter, BodyFollowsTheBlock) {
    const std::u16string text = u"---\ntitle: A\n---\nBody\n";
    const auto detection = FrontMatter::detect(text);
    ASSERT_TRUE(detection);
    EXPECT_EQ(text.substr(detection->bodyStart), u"Body\n");
}

TEST(FrontMatter, LinesEndAtEveryTerminatorCRLFAsOne) {
    const std::u16string text = u"ab\r\ncd\rx\u2028";
    struct Step {
        std::size_t from;
        std::u16string_view line;
        std::size_t next;
    };
    const Step steps[] = {
        {0, u"ab", 4}, {4, u"cd", 7}, {7, u"x", 9}, {9, u"", 9},
        {2, u"", 4},   {3, u"", 4},   {99, u"", 9},
    };
    for (const Step& step : steps) {
        const FrontMatter::Line line = FrontMatter::frontMatterLine(step.from, text);
        EXPECT_EQ(line.text, step.line) << step.from;
        EXPECT_EQ(line.next, step.next) << step.from;
    }
}
