#include "core/editor/SyntaxSnapshot.hpp"

#include "core/document/ParsedMarkdown.hpp"
#include "platform/foundation/Unicode.hpp"
#include "support/Fixtures.hpp"

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <string>

using platform::Range;
using quillmere::ParsedMarkdown;
using quillmere::SyntaxSnapshot;
using quillmere::SyntaxToken;

namespace {

std::vector<Range> segmentRanges(const SyntaxSnapshot& snapshot) {
    std::vector<Range> ranges;
    for (const auto& segment : snapshot.segments())
        ranges.push_back(segment.range);
    return ranges;
}

std::u16string corpusText(const char* name) {
    return testsupport::readFixtureText(std::string("corpus/") + name);
}

// The invariants every snapshot keeps, whatever the text.
void expectWellFormed(const SyntaxSnapshot& snapshot, std::int64_t length) {
    ASSERT_EQ(snapshot.utf16Length(), length);
    const auto& segments = snapshot.segments();
    if (length == 0 && segments.empty())
        return;
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.front().range.location, 0);
    EXPECT_EQ(segments.back().range.max(), length);
    EXPECT_EQ(segments.front().tokens.lower, 0u);
    EXPECT_EQ(segments.back().tokens.upper, snapshot.tokens().size());
    for (std::size_t k = 0; k < segments.size(); ++k) {
        EXPECT_GT(segments[k].range.length, 0) << "segment " << k;
        EXPECT_LE(segments[k].tokens.lower, segments[k].tokens.upper) << "segment " << k;
        if (k + 1 < segments.size()) {
            EXPECT_EQ(segments[k].range.max(), segments[k + 1].range.location) << "segment " << k;
            EXPECT_EQ(segments[k].tokens.upper, segments[k + 1].tokens.lower) << "segment " << k;
        }
    }
    for (const SyntaxToken& token : snapshot.tokens()) {
        EXPECT_GT(token.range.length, 0);
        EXPECT_GE(token.range.location, 0);
        EXPECT_LE(token.range.max(), length);
    }
}

} // namespace

TEST(SyntaxSnapshot, SegmentsFollowTopLevelBlocks) {
    struct Case {
        std::u16string text;
        std::vector<Range> segments;
        std::vector<std::size_t> tokenCounts;
    };
    const Case cases[] = {
        {u"", {}, {}},
        {u"\n\n\n", {{0, 3}}, {0}},
        // The first segment starts at 0 and takes in the blank lines before the first block.
        {u"\n\n# H\n\npara", {{0, 7}, {7, 4}}, {2, 0}},
        {u"a\n\nb\n\n- c\n- d\n", {{0, 3}, {3, 3}, {6, 8}}, {0, 0, 3}},
        // Front matter opens the first segment with its token only.
        {u"---\na: 1\n---\n\n# H", {{0, 14}, {14, 3}}, {1, 2}},
        // Front matter and nothing else.
        {u"---\na: 1\n---\n", {{0, 13}}, {1}},
        {u"x\r\n\r\ny", {{0, 5}, {5, 1}}, {0, 0}},
    };
    for (const auto& c : cases) {
        const SyntaxSnapshot snapshot(c.text);
        EXPECT_EQ(segmentRanges(snapshot), c.segments) << platform::utf8FromUTF16(c.text);
        std::vector<std::size_t> counts;
        for (const auto& segment : snapshot.segments())
            counts.push_back(segment.tokens.count());
        EXPECT_EQ(counts, c.tokenCounts) << platform::utf8FromUTF16(c.text);
        expectWellFormed(snapshot, static_cast<std::int64_t>(c.text.size()));
    }
}

TEST(SyntaxSnapshot, FrontMatterIsTheFirstToken) {
    const SyntaxSnapshot snapshot(std::u16string(u"---\ntitle: A\n---\n*x*\n"));
    ASSERT_FALSE(snapshot.tokens().empty());
    EXPECT_EQ(snapshot.tokens().front(), SyntaxToken(SyntaxToken::Kind::frontMatter, {0, 17}));
}

// Typing inside the second of three paragraphs changes only the second signature; the third
// keeps its signature and length and moves by the change.
TEST(SyntaxSnapshot, AnEditChangesOnlyItsSegmentsSignature) {
    const SyntaxSnapshot before(std::u16string(u"# A\n\nsome *b* text\n\n[c](d)\n"));
    const SyntaxSnapshot after(std::u16string(u"# A\n\nsome *bX* text\n\n[c](d)\n"));
    ASSERT_EQ(before.segments().size(), 3u);
    ASSERT_EQ(after.segments().size(), 3u);
    const auto& b = before.segments();
    const auto& a = after.segments();
    EXPECT_EQ(a[0].signature, b[0].signature);
    EXPECT_EQ(a[0].range, b[0].range);
    EXPECT_NE(a[1].signature, b[1].signature);
    EXPECT_EQ(a[2].signature, b[2].signature);
    EXPECT_EQ(a[2].range, (Range{b[2].range.location + 1, b[2].range.length}));
    // The chained hashes tell where the lists part: from the start up to the edited segment,
    // and from the end back to it.
    EXPECT_EQ(a[0].leading, b[0].leading);
    EXPECT_NE(a[1].leading, b[1].leading);
    EXPECT_NE(a[2].leading, b[2].leading);
    EXPECT_EQ(a[2].trailing, b[2].trailing);
    EXPECT_NE(a[1].trailing, b[1].trailing);
    EXPECT_NE(a[0].trailing, b[0].trailing);
}

// A segment's signature covers its text, its tokens relative to its start, and whether it
// starts the text, but not where it lies otherwise.
TEST(SyntaxSnapshot, SignatureSeesStartOfTextButNotPlace) {
    const SyntaxSnapshot first(std::u16string(u"**p**\n\nx\n\n"));
    const SyntaxSnapshot second(std::u16string(u"x\n\n**p**\n\n"));
    const SyntaxSnapshot third(std::u16string(u"yy\n\n**p**\n\n"));
    ASSERT_EQ(first.segments().size(), 2u);
    ASSERT_EQ(second.segments().size(), 2u);
    ASSERT_EQ(third.segments().size(), 2u);
    EXPECT_NE(first.segments()[0].signature, second.segments()[1].signature);
    EXPECT_EQ(second.segments()[1].signature, third.segments()[1].signature);
    EXPECT_NE(first.segments()[1].signature, second.segments()[0].signature);
}

// Real Markdown and random cuts of it (splitting CR LF pairs, surrogate pairs, constructs).
TEST(SyntaxSnapshot, CorpusSnapshotsAreWellFormed) {
    std::vector<std::u16string> texts;
    for (const char* name : {"gfm-examples.txt", "gfm-extensions.txt", "gfm-regressions.txt"})
        texts.push_back(corpusText(name));
    ASSERT_FALSE(texts[0].empty());
    std::mt19937 random(11);
    const std::u16string odd = u"---\na\n---\r\n> - [x] \U0001F600 **a\r\n\r\n```\r\n\u2028x";
    for (int round = 0; round < 300; ++round) {
        const std::u16string& source = texts[round % texts.size()];
        const auto start = std::uniform_int_distribution<std::size_t>(0, source.size())(random);
        const auto count = std::uniform_int_distribution<std::size_t>(0, 3000)(random);
        texts.push_back(source.substr(start, count) + (round % 5 == 0 ? odd : u""));
    }
    for (const std::u16string& text : texts) {
        const SyntaxSnapshot snapshot(text);
        expectWellFormed(snapshot, static_cast<std::int64_t>(text.size()));
        if (::testing::Test::HasFailure())
            FAIL() << platform::utf8FromUTF16(text.substr(0, 400));
    }
}

// A snapshot is a plain value: built on another thread it equals one built here.
TEST(SyntaxSnapshot, BackgroundSnapshotEqualsMainThreadSnapshot) {
    const std::u16string text = corpusText("gfm-examples.txt");
    ASSERT_FALSE(text.empty());
    auto background = std::async(std::launch::async, [text] { return SyntaxSnapshot(text); });
    const SyntaxSnapshot here(text);
    const SyntaxSnapshot there = background.get();
    EXPECT_EQ(there.tokens(), here.tokens());
    ASSERT_EQ(there.segments().size(), here.segments().size());
    for (std::size_t k = 0; k < here.segments().size(); ++k) {
        EXPECT_EQ(there.segments()[k].range, here.segments()[k].range);
        EXPECT_EQ(there.segments()[k].tokens, here.segments()[k].tokens);
        EXPECT_EQ(there.segments()[k].signature, here.segments()[k].signature);
    }
}
