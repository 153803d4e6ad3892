/*
 * Parses short Markdown texts and compares the tree, outline, plain text and source ranges with
 * values worked out by hand. Ranges are a start and a length in UTF-16 units of the whole text,
 * front matter included, so most cases pin down how parser positions are carried back to the
 * source past prefixes, multi-byte characters and NUL. Two tree walks in pre-order pick the nodes
 * to measure. The last tests cover what parses share: copies use one tree, and freed parses leave
 * memory in a process-wide pool.
 */
#include "core/document/ParsedMarkdown.hpp"
#include "core/document/SyntaxTreeArena.hpp"

#include <gtest/gtest.h>

using platform::Range;
using quillmere::Heading;
using quillmere::ParsedMarkdown;
using quillmere::SyntaxNode;

namespace {

// The first node of the given kind in pre-order.
const SyntaxNode* findFirst(const SyntaxNode& node, SyntaxNode::Kind kind) {
    if (node.kind() == kind)
        return &node;
    for (const SyntaxNode* child : node.children()) {
        if (const SyntaxNode* found = findFirst(*child, kind))
            return found;
    }
    // Null means that neither this node nor its descendants match, so callers assert on the result
    // before they dereference it.
    return nullptr;
}

// The nodes of the given kind in pre-order.
void collect(const SyntaxNode& node, SyntaxNode::Kind kind, std::vector<const SyntaxNode*>& into) {
    // Matches are appended and the vector is not cleared, so a caller that indexes the result
    // starts with an empty one.
    if (node.kind() == kind)
        into.push_back(&node);
    for (const SyntaxNode* child : node.children())
        collect(*child, kind, into);
}

struct InlineRangeCase {
    std::u16string text;
    SyntaxNode::Kind kind;
    // In "-   a *b*\nc *d*\n" index 1 picks *d*, whose first asterisk is at offset 12.
    std::size_t index; // among the nodes of that kind, in pre-order
    Range expected;
};

void expectInlineRanges(std::initializer_list<InlineRangeCase> cases) {
    for (const auto& c : cases) {
        // The collected pointers lead into this parse's tree, so the parse has to stay alive until
        // the range has been compared.
        const ParsedMarkdown parsed(c.text);
        std::vector<const SyntaxNode*> nodes;
        collect(parsed.document(), c.kind, nodes);
        std::string name(c.text.begin(), c.text.end()); // the cases are ASCII apart from NUL
        // A missing node ends the helper here, before the vector is indexed out of bounds; the
        // remaining cases of the list are then skipped.
        ASSERT_LT(c.index, nodes.size()) << name;
        EXPECT_EQ(parsed.sourceRange(*nodes[c.index]), c.expected) << name;
    }
}

} // namespace

using namespace std::string_literals;

TEST(ParsedMarkdown, EmptyText) {
    const ParsedMarkdown parsed(u"");
    EXPECT_EQ(parsed.source(), u"");
    EXPECT_FALSE(parsed.frontMatter());
    EXPECT_EQ(parsed.document().kind(), SyntaxNode::Kind::document);
    EXPECT_EQ(parsed.document().childCount(), 0u);
    // Even an empty text has one line, and a line without characters counts as ASCII.
    EXPECT_EQ(parsed.map().lineCount(), 1u);
    EXPECT_TRUE(parsed.map().lineIsASCII[0]);
    EXPECT_TRUE(parsed.outline().empty());
}

TEST(ParsedMarkdown, FrontMatterIsKeptOutOfTheTree) {
    const std::u16string text = u"---\ntitle: A\n---\n# Head\n";
    const ParsedMarkdown parsed(text);
    EXPECT_EQ(parsed.source(), text);
    ASSERT_TRUE(parsed.frontMatter());
    EXPECT_EQ(parsed.frontMatter()->utf16Length(), 17);
    EXPECT_EQ(parsed.map().baseOffset(), 17);
    ASSERT_EQ(parsed.document().childCount(), 1u);
    // The block takes 4 + 9 + 4 = 17 units, so the heading starts at 17 in the whole text, not at
    // 0 of the body.
    EXPECT_EQ(parsed.outline(), (std::vector<Heading>{{1, u"Head", Range(17, 6), {}}}));
}

TEST(ParsedMarkdown, Outline) {
    struct Case {
        const char16_t* text;
        std::vector<Heading> expected;
    };
    // A range starts at the heading's own marker, after any container prefix: in the first text
    // "## B" is at 6, behind "> " at 4. Underlined headings include the underline, and a line
    // break inside one becomes a space. Headings with no plain text, such as "#" or "# <b>", are
    // left out.
    const Case cases[] = {
        {u"# A\n> ## B\n- ### C\n",
         {{1, u"A", {0, 3}, {}}, {2, u"B", {6, 4}, {}}, {3, u"C", {13, 5}, {}}}},
        {u"Set\n===\n\nTwo\nlines\n---\n",
         {{1, u"Set", {0, 7}, {}}, {2, u"Two lines", {9, 13}, {}}}},
        {u"#\n#   \n## `code` *x*\n", {{2, u"code x", {7, 13}, {}}}},
        // The closing number sign is not part of the heading's range.
        {u"# <b>\n# \u00e9 \U0001F600 #\n", {{1, u"\u00e9 \U0001F600", {6, 6}, {}}}},
        {u"| # a |\n|---|\n\n    # code\n", {}},
    };
    for (const auto& c : cases) {
        const ParsedMarkdown parsed(c.text);
        // The label reads four units without looking for the end, so each text needs at least
        // four.
        EXPECT_EQ(parsed.outline(), c.expected) << std::string(c.text, c.text + 4);
    }
}

TEST(ParsedMarkdown, InlineCodeRangeStartsAtItsFirstBacktick) {
    // "é" before the span: one UTF-16 unit, two UTF-8 bytes.
    const ParsedMarkdown parsed(u"\u00e9 ``a`` b\n");
    const SyntaxNode* code = findFirst(parsed.document(), SyntaxNode::Kind::inlineCode);
    ASSERT_NE(code, nullptr);
    // Counted in bytes the span would start at 3; in UTF-16 units it starts at 2, and its length
    // of 5 includes both pairs of backticks.
    EXPECT_EQ(parsed.sourceRange(*code), Range(2, 5));
}

TEST(ParsedMarkdown, InlinesOnLaterLinesOfContainersKeepTheirPlace) {
    using Kind = SyntaxNode::Kind;
    // A range is one unbroken stretch of source. In the first case it runs from the backtick at 2
    // to just after the one at 11, so the second line's "> " is inside its 10 units. The emphasis
    // cases check that text after such a span is not shifted by the prefixes.
    expectInlineRanges({
        // Code spans and raw HTML ending on a later line: the end counts that line's prefix.
        {u"> ``a\n> `b`` c\n", Kind::inlineCode, 0, {2, 10}},
        {u"> `a\n> b` c\n", Kind::inlineCode, 0, {2, 7}},
        {u"- a `b\n  c` d\n", Kind::inlineCode, 0, {4, 7}},
        {u"1.  a `b\n    c` d\n", Kind::inlineCode, 0, {6, 9}},
        {u"> - `a\n>   b` *c*\n", Kind::inlineCode, 0, {4, 9}},
        {u"> - `a\n>   b` *c*\n", Kind::emphasis, 0, {14, 3}},
        {u"> > `a\n> > b\n> > c` d\n", Kind::inlineCode, 0, {4, 15}},
        {u"> a <b\n> c> d\n", Kind::inlineHTML, 0, {4, 7}},
        {u"a <b\nc> d\n", Kind::inlineHTML, 0, {2, 5}},
        // Lazy lines and prefixes unlike the first line's.
        {u"> `a\nb` *c*\n", Kind::inlineCode, 0, {2, 5}},
        {u"> `a\nb` *c*\n", Kind::emphasis, 0, {8, 3}},
        {u"-   a *b*\nc *d*\n", Kind::emphasis, 1, {12, 3}},
        {u"> a\n>b *c*\n", Kind::emphasis, 0, {7, 3}},
        {u"- [ ] a\n  `b\n  c` d *e*\n", Kind::inlineCode, 0, {10, 7}},
        {u"- [ ] a\n  `b\n  c` d *e*\n", Kind::emphasis, 0, {20, 3}},
        {u"- > a\n\t*b*\n", Kind::emphasis, 0, {7, 3}},
        {u"> Set `a\n> b` *c*\n> ---\n", Kind::inlineCode, 0, {6, 7}},
        {u"> Set `a\n> b` *c*\n> ---\n", Kind::emphasis, 0, {14, 3}},
    });
}

TEST(ParsedMarkdown, NULCountsAsTheParserReadsIt) {
    using Kind = SyntaxNode::Kind;
    // The parser reads NUL as a three-byte character, yet it is one unit in the source: in "\0é
    // *b*" the emphasis is at 3. The s suffix keeps the text after the NUL, where a plain pointer
    // would end the string.
    expectInlineRanges({
        {u"a\0 *b* `c`\n"s, Kind::emphasis, 0, {3, 3}},
        {u"a\0 *b* `c`\n"s, Kind::inlineCode, 0, {7, 3}},
        {u"\0\0\0 *b*\n"s, Kind::emphasis, 0, {4, 3}},
        {u"\0\u00e9 *b*\n"s, Kind::emphasis, 0, {3, 3}},
        {u"> \0 *b*\n"s, Kind::emphasis, 0, {4, 3}},
        {u"\0 ``a``\n"s, Kind::inlineCode, 0, {2, 5}},
        {u"- \0 `a\n  \0b` *c*\n"s, Kind::inlineCode, 0, {4, 8}},
        {u"- \0 `a\n  \0b` *c*\n"s, Kind::emphasis, 0, {13, 3}},
        {u"T\0\n==\nx\n"s, Kind::heading, 0, {0, 5}},
    });
}

TEST(ParsedMarkdown, SourceRangeStaysInsideTheText) {
    const ParsedMarkdown lines(u"a\nb");
    const SyntaxNode* softBreak = findFirst(lines.document(), SyntaxNode::Kind::softBreak);
    ASSERT_NE(softBreak, nullptr);
    // A soft break has no source range, so callers must check the optional before using it.
    EXPECT_EQ(lines.sourceRange(*softBreak), std::nullopt);
}

TEST(ParsedMarkdown, PlainText) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // Image descriptions and code spans count as text, while tags and code blocks give nothing.
    // Either kind of line break gives one space, but separate blocks join with nothing between
    // them, hence "xy".
    const Case cases[] = {
        {u"*a* **b** ~~c~~ [d](u) ![e](i) `f` <g>h\n", u"a b c d e f h"},
        {u"one\ntwo  \nthree\n", u"one two three"},
        {u"> x\n\n- y\n", u"xy"},
        {u"^[attributed *text*](k: v)\n", u"attributed text"},
        {u"```\ncode block\n```\n", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsedMarkdown::plainText(ParsedMarkdown(c.text).document()), c.expected);
}

TEST(ParsedMarkdown, CopiesShareOneParse) {
    const ParsedMarkdown original(u"# A\n");
    const ParsedMarkdown copy = original;
    // The addresses are compared, not the contents: a second parse of the same text would fail
    // here.
    EXPECT_EQ(&copy.document(), &original.document());
    EXPECT_EQ(copy.outline(), original.outline());
}

TEST(ParsedMarkdown, MapCoversTheWholeText) {
    // Unpaired surrogates become one replacement character each, so offsets still agree.
    const std::u16string texts[] = {
        u"plain ascii text\n",
        u"---\na: \u00e9\n---\n# \U0001F600 caf\u00e9\r\n",
        std::u16string(u"lone ") + char16_t(0xD800) + u" high and " + char16_t(0xDC00) +
            u" low *x*\n",
        std::u16string(u"ends with a high surrogate ") + char16_t(0xD83D),
    };
    for (const auto& text : texts) {
        const ParsedMarkdown parsed(text);
        EXPECT_EQ(parsed.map().baseOffset() + parsed.map().utf16Count(),
                  static_cast<std::int64_t>(text.size()));
        // The last block reaches furthest into the text, so an offset that drifted along the way
        // would show in its end.
        const auto range = parsed.sourceRange(*parsed.document().children().back());
        ASSERT_TRUE(range);
        EXPECT_LE(range->max(), static_cast<std::int64_t>(text.size()));
    }
}

// What parses gone keep for the next one (tree blocks, line tables) is freed on request, and the
// next parse of the same text is the same parse.
TEST(ParsedMarkdown, ReleasingPooledMemoryFreesWhatParsesKeptAndParsingGoesOn) {
    std::u16string text;
    for (int i = 0; i < 20000; ++i)
        text += u"## Heading\n\nA *line* of text with `code`.\n\n";
    std::vector<quillmere::Heading> before;
    { before = quillmere::ParsedMarkdown(text).outline(); }
    // Without kept blocks the release below would have nothing to free and would prove nothing.
    ASSERT_GT(quillmere::SyntaxTreeBlockPool::shared().pooledBytes(), 0u);
    EXPECT_GT(quillmere::ParsedMarkdown::releasePooledMemory(), 0u);
    EXPECT_EQ(quillmere::SyntaxTreeBlockPool::shared().pooledBytes(), 0u);
    // This call frees tables as well as counting them, so zero shows that the release above had
    // already covered them.
    EXPECT_EQ(quillmere::SourceMap::releasePooledTables(), 0u) << "line tables were kept";
    EXPECT_EQ(quillmere::ParsedMarkdown(text).outline(), before);
}
