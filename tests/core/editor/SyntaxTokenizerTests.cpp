/*
 * Checks which tokens the tokenizer finds in a Markdown text, in which order and over which
 * ranges. Each sample is parsed, tokenized and flattened into one line, which is compared whole
 * with an expected line, so a missing, extra, shifted or reordered token fails its case. Ranges
 * count UTF-16 units, while the printed text is UTF-8. Further tests cover equality and hashing of
 * token kinds, the walker's filter on ranges, and token counts at extreme nesting.
 */
#include "core/editor/SyntaxTokenizer.hpp"

#include "core/document/ParsedMarkdown.hpp"
#include "core/editor/SyntaxSnapshot.hpp"
#include "platform/foundation/Unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

using quillmere::ParsedMarkdown;
using quillmere::SyntaxToken;
using quillmere::SyntaxTokenizer;
using Kind = SyntaxToken::Kind;

namespace {

// Builds the name from the tag and adds the payload: a level 2 heading gives "heading2", a checked
// task marker "taskMarker+", an unchecked one "taskMarker-".
std::string kindName(Kind kind) {
    // The tag is the index, so the names must stand in the order of the enum's cases. A case added
    // there without a name here leaves a null pointer at the end of the table, which std::string
    // must not be given.
    static const char* const names[Kind::caseCount] = {
        "heading",     "strong",     "emphasis",        "strikethrough", "inlineCode",
        "codeBlock",   "linkText",   "linkDestination", "blockquote",    "list",
        "listMarker",  "taskMarker", "thematicBreak",   "html",          "table",
        "frontMatter", "marker"};
    std::string name = names[kind.tag()];
    if (kind.tag() == Kind::heading)
        name += std::to_string(kind.level());
    if (kind.tag() == Kind::taskMarker)
        name += kind.isChecked() ? "+" : "-";
    return name;
}

// Each token as kind@location"covered text", line breaks shown as \r and \n, so a failure shows
// what every range covers.
std::string describe(const std::u16string& text, const std::vector<SyntaxToken>& tokens) {
    std::string result;
    for (const SyntaxToken& token : tokens) {
        // substr throws when a location lies past the end of the text but merely cuts a length
        // that is too long, so a token running over the end shows only the text that exists.
        std::string covered = platform::utf8FromUTF16(
            std::u16string_view(text).substr(static_cast<std::size_t>(token.range.location),
                                             static_cast<std::size_t>(token.range.length)));
        std::string escaped;
        // Going byte by byte is enough: in UTF-8 every byte of a multi-byte character has its high
        // bit set, so none is mistaken for a line break.
        for (char c : covered)
            escaped += c == '\n'   ? std::string("\\n")
                       : c == '\r' ? std::string("\\r")
                                   : std::string(1, c);
        // The blank goes only between tokens, so a text without tokens gives an empty string, as
        // the unclosed "**a" expects.
        if (!result.empty())
            result += ' ';
        result += kindName(token.kind) + "@" + std::to_string(token.range.location) + "\"" +
                  escaped + "\"";
    }
    return result;
}

// The same text goes to the parser and to describe, since the token ranges are offsets into it.
std::string tokensOf(const std::u16string& text) {
    return describe(text, SyntaxTokenizer::tokens(ParsedMarkdown(text)));
}

} // namespace

TEST(SyntaxTokenizer, KindsCompareAndHashWithTheirPayloads) {
    EXPECT_EQ(Kind::makeHeading(2), Kind::makeHeading(2));
    EXPECT_NE(Kind::makeHeading(2), Kind::makeHeading(3));
    EXPECT_NE(Kind::makeTaskMarker(true), Kind::makeTaskMarker(false));
    EXPECT_EQ(Kind(Kind::strong), Kind::strong);
    EXPECT_EQ(Kind::makeHeading(2).level(), 2);
    EXPECT_EQ(Kind(Kind::marker).level(), 0);

    std::unordered_set<std::size_t> hashes;
    // The sum below works out only if a heading built from the bare case hashes differently from
    // levels 1 to 6, and a task marker built that way differently from a checked one. The set
    // drops equal hashes, so one collision makes it too small.
    for (int c = 0; c < static_cast<int>(Kind::caseCount); ++c)
        hashes.insert(std::hash<Kind>()(Kind(static_cast<Kind::Case>(c))));
    for (int level = 1; level <= 6; ++level)
        hashes.insert(std::hash<Kind>()(Kind::makeHeading(level)));
    hashes.insert(std::hash<Kind>()(Kind::makeTaskMarker(true)));
    EXPECT_EQ(hashes.size(), Kind::caseCount + 6 + 1);
}

TEST(SyntaxTokenizer, TokensOfEachConstruct) {
    struct Case {
        std::u16string text;
        std::string tokens;
    };
    // The raw strings need the ~ delimiter because expected text such as "](b)" has a parenthesis
    // right before a quote, which would end a plain raw string. Order counts: a construct's own
    // markers come before the tokens nested in it, so in ***a*** both emphasis markers precede the
    // strong token. Offsets are UTF-16 units: after the emoji, which takes two, and a blank, the
    // emphasis starts at 3.
    const Case cases[] = {
        // Headings.
        {u"# Title", R"~(heading1@0"# Title" marker@0"# ")~"},
        {u"## Title ##", R"~(heading2@0"## Title ##" marker@0"## " marker@8" ##")~"},
        {u"Title\n=====", R"~(heading1@0"Title\n=====" marker@6"=====")~"},
        {u"a\nb\n---\n", R"~(heading2@0"a\nb\n---" marker@4"---")~"},
        {u"#hashtag\n===", R"~(heading1@0"#hashtag" marker@0"#")~"},
        // Spans.
        {u"**bold**", R"~(strong@0"**bold**" marker@0"**" marker@6"**")~"},
        {u"_a_", R"~(emphasis@0"_a_" marker@0"_" marker@2"_")~"},
        {u"~x~", R"~(strikethrough@0"~x~" marker@0"~" marker@2"~")~"},
        {u"~~x~~", R"~(strikethrough@0"~~x~~" marker@0"~~" marker@3"~~")~"},
        {u"***a***",
         R"~(emphasis@0"***a***" marker@0"*" marker@6"*" strong@1"**a**" marker@1"**" marker@4"**")~"},
        {u"\u00e9 **b**", R"~(strong@2"**b**" marker@2"**" marker@5"**")~"},
        {u"\U0001F600 *b*", R"~(emphasis@3"*b*" marker@3"*" marker@5"*")~"},
        {u"``a`b``", R"~(inlineCode@0"``a`b``" marker@0"``" marker@5"``")~"},
        {u"x `a` y", R"~(inlineCode@2"`a`" marker@2"`" marker@4"`")~"},
        {u"**a", ""},
        {u"`a", ""},
        // Links and images.
        {u"[a](b)", R"~(marker@0"[" linkText@1"a" linkDestination@2"](b)")~"},
        {u"![a](b)", R"~(marker@0"![" linkText@2"a" linkDestination@3"](b)")~"},
        {u"[](b)", R"~(marker@0"[" linkDestination@1"](b)")~"},
        {u"[**a**](b)",
         R"~(marker@0"[" linkText@1"**a**" linkDestination@6"](b)" strong@1"**a**" marker@1"**" marker@4"**")~"},
        {u"[a][r]\n\n[r]: /u", R"~(marker@0"[" linkText@1"a" linkDestination@2"][r]")~"},
        {u"<http://x.org>", R"~(marker@0"<" linkText@1"http://x.org" marker@13">")~"},
        {u"http://x.org", ""}, // bare addresses stay text
        // Quotes.
        {u"> > a", R"~(blockquote@0"> > a" marker@0">" marker@2">" blockquote@0"> > a")~"},
        {u"> a\n> b", R"~(blockquote@0"> a\n> b" marker@0">" marker@4">")~"},
        {u"> a\nb", R"~(blockquote@0"> a\nb" marker@0">")~"}, // lazy line: no marker
        // Lists.
        {u"- a\n  - b", R"~(list@0"- a\n  - b" listMarker@0"-" listMarker@6"-")~"},
        {u"- [x] done", R"~(list@0"- [x] done" listMarker@0"-" taskMarker+@2"[x]")~"},
        {u"* [ ] open", R"~(list@0"* [ ] open" listMarker@0"*" taskMarker-@2"[ ]")~"},
        {u"12) item", R"~(list@0"12) item" listMarker@0"12)")~"},
        {u"1. a\n2. b\n", R"~(list@0"1. a\n2. b\n" listMarker@0"1." listMarker@5"2.")~"},
        {u"> - a", R"~(blockquote@0"> - a" marker@0">" list@0"> - a" listMarker@2"-")~"},
        // Code.
        {u"````\ncode\n`````",
         R"~(codeBlock@0"````\ncode\n`````" marker@0"````" marker@10"`````")~"},
        {u"```\ncode", R"~(codeBlock@0"```\ncode" marker@0"```")~"},
        {u"~~~ js\nx\n~~~\n", R"~(codeBlock@0"~~~ js\nx\n~~~\n" marker@0"~~~" marker@9"~~~")~"},
        {u"```\nx\n```  \n", R"~(codeBlock@0"```\nx\n```  \n" marker@0"```")~"}, // trailing blanks
        {u"    code\n", R"~(codeBlock@0"    code\n")~"},
        // A fence left open ends with its list item or quote, not on the block after it.
        {u"- ```\n  code\n# H\n",
         R"~(list@0"- ```\n  code\n" listMarker@0"-" codeBlock@0"- ```\n  code\n" marker@2"```" )~"
         R"~(heading1@13"# H" marker@13"# ")~"},
        {u"> ```\n> code\nlazy\n", R"~(blockquote@0"> ```\n> code\n" marker@0">" marker@6">" )~"
                                   R"~(codeBlock@0"> ```\n> code\n" marker@2"```")~"},
        // Breaks, HTML, tables.
        {u"***\n\nx", R"~(thematicBreak@0"***")~"},
        {u"<div>\nx\n</div>\n", R"~(html@0"<div>\nx\n</div>")~"},
        {u"a <b>x</b>", R"~(html@2"<b>" html@6"</b>")~"},
        {u"| a |\n|---|\n| `b` |\n",
         R"~(table@0"| a |\n|---|\n| `b` |\n" inlineCode@14"`b`" marker@14"`" marker@16"`")~"},
        // CR LF line ends stay out of line-bound tokens and markers.
        {u"# T\r\n", R"~(heading1@0"# T" marker@0"# ")~"},
        {u"T\r\n==\r\n", R"~(heading1@0"T\r\n==" marker@3"==")~"},
        {u"```\r\nx\r\n```\r\n",
         R"~(codeBlock@0"```\r\nx\r\n```\r\n" marker@0"```" marker@8"```")~"},
        {u"> a\r\n> b", R"~(blockquote@0"> a\r\n> b" marker@0">" marker@5">")~"},
        // Front matter comes first and is never parsed.
        {u"---\na: *x*\n---\n# H",
         R"~(frontMatter@0"---\na: *x*\n---\n" heading1@15"# H" marker@15"# ")~"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokensOf(c.text), c.tokens) << platform::utf8FromUTF16(c.text);
}

// The add rule drops empty tokens and tokens that run past the text.
TEST(SyntaxTokenizer, AddRuleDropsEmptyAndOutsideRanges) {
    // The text has 3 units, so a kept range may end at 3 at the latest.
    const ParsedMarkdown parsed(u"abc");
    SyntaxTokenizer::Walker walker(parsed);
    walker.add(Kind::marker, {0, 0});
    // Starts inside but ends at 2 + 2 = 4, one past the text.
    walker.add(Kind::marker, {2, 2});
    // Ends inside, at 1, but starts before the text.
    walker.add(Kind::marker, {-1, 2});
    // Ends exactly at the end of the text, which still counts as inside, so this is the one token
    // kept.
    walker.add(Kind::marker, {0, 3});
    ASSERT_EQ(walker.tokens.size(), 1u);
    EXPECT_EQ(walker.tokens[0], SyntaxToken(Kind::marker, {0, 3}));
}

// A tree nested as deep as the text is long must neither exhaust the stack nor lose tokens.
TEST(SyntaxTokenizer, DeepNestingKeepsEveryToken) {
    constexpr std::size_t depth = 100000;
    std::u16string strong;
    for (std::size_t i = 0; i < depth; ++i)
        strong += u"**";
    // The right side is built before the append, so the letter and a second copy of the run follow
    // the first: 100000 pairs of asterisks on either side, 400001 units in all.
    strong += u"a" + strong;
    struct Case {
        std::u16string text;
        std::size_t tokens;
    };
    const Case cases[] = {
        {std::u16string(depth, u'>') + u" a", 2 * depth}, // a quote token per level, a '>' each
        {strong, 3 * depth},                              // a span and two markers per level
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyntaxTokenizer::tokens(ParsedMarkdown(c.text)).size(), c.tokens);
}
