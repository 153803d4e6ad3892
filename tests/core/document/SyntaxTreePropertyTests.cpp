// Properties of the parse over real and hostile Markdown: the GitHub-flavoured Markdown example
// files and cmark-gfm's own, parses on several threads at once, and pathological inputs.
#include "core/document/ParsedMarkdown.hpp"
#include "core/document/SyntaxTree.hpp"
#include "platform/foundation/Unicode.hpp"
#include "support/Fixtures.hpp"
#include "support/LinearTime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

using quillmere::ParsedMarkdown;
using quillmere::SyntaxNode;
using quillmere::SyntaxTree;

namespace {

struct Example {
    std::string file;
    int line; // of the opening fence
    std::u16string markdown;
};

// The Markdown of every example: the lines between a fence of 32 backticks followed by
// "example" and the line holding a single "."; "→" stands for a tab.
std::vector<Example> corpusExamples() {
    const std::string fence(32, '`');
    std::vector<Example> examples;
    for (const char* name : {"gfm-examples.txt", "gfm-extensions.txt", "gfm-regressions.txt"}) {
        std::istringstream file(testsupport::readFixture(std::string("corpus/") + name));
        std::string line, markdown;
        bool inside = false;
        int number = 0, opening = 0;
        while (std::getline(file, line)) {
            ++number;
            if (!inside && line.rfind(fence + " example", 0) == 0) {
                inside = true;
                opening = number;
                markdown.clear();
            } else if (inside && line == ".") {
                inside = false;
                for (std::size_t at; (at = markdown.find("\u2192")) != std::string::npos;)
                    markdown.replace(at, 3, "\t");
                examples.push_back({name, opening, platform::utf16FromUTF8(markdown)});
            } else if (inside) {
                markdown += line + "\n";
            }
        }
    }
    return examples;
}

// Text runs, code and breaks in document order, by a plain recursive walk.
void concatenateRuns(const SyntaxNode& node, std::string& out) {
    switch (node.kind()) {
    case SyntaxNode::Kind::text:
    case SyntaxNode::Kind::inlineCode:
        out += node.literal();
        return;
    case SyntaxNode::Kind::softBreak:
    case SyntaxNode::Kind::lineBreak:
        out += ' ';
        return;
    default:
        for (const SyntaxNode* child : node.children())
            concatenateRuns(*child, out);
    }
}

// Every range inside the text and inside its parent's, children starting in source order, each
// child's parent set. Iterative: pathological trees are thousands of levels deep.
void checkShape(const ParsedMarkdown& parsed, const std::string& where) {
    const auto length = static_cast<std::int64_t>(parsed.source().size());
    std::vector<const SyntaxNode*> pending{&parsed.document()};
    while (!pending.empty()) {
        const SyntaxNode& node = *pending.back();
        pending.pop_back();
        const auto bounds = parsed.sourceRange(node);
        std::int64_t previousStart = -1;
        for (const SyntaxNode* child : node.children()) {
            ASSERT_EQ(child->parent(), &node) << where;
            if (const auto range = parsed.sourceRange(*child)) {
                ASSERT_GE(range->location, 0) << where;
                ASSERT_LE(range->max(), length) << where;
                ASSERT_GE(range->location, previousStart) << where << " " << child->typeString();
                if (bounds) {
                    ASSERT_GE(range->location, bounds->location)
                        << where << " " << child->typeString();
                    ASSERT_LE(range->max(), bounds->max()) << where << " " << child->typeString();
                }
                previousStart = range->location;
            }
            pending.push_back(child);
        }
    }
}

} // namespace

TEST(SyntaxTreeProperties, CorpusExamples) {
    const auto examples = corpusExamples();
    ASSERT_GT(examples.size(), 600u);
    for (const auto& example : examples) {
        const std::string where = example.file + ":" + std::to_string(example.line);
        const ParsedMarkdown parsed(example.markdown);
        checkShape(parsed, where);
        std::string runs;
        concatenateRuns(parsed.document(), runs);
        EXPECT_EQ(ParsedMarkdown::plainText(parsed.document()), platform::utf16FromUTF8(runs))
            << where;
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(SyntaxTreeProperties, ThreadsParsingAtOnceGiveTheSameTrees) {
    // Different texts that all use the extensions, whose characters the parser library tracks
    // in process-wide state.
    std::vector<std::string> texts;
    const auto examples = corpusExamples();
    for (int t = 0; t < 8; ++t) {
        std::string text;
        for (std::size_t i = t; i < examples.size(); i += 8)
            text += platform::utf8FromUTF16(examples[i].markdown) + "\n";
        text += "~~struck " + std::to_string(t) + "~~ and ^[attributed](k: " + std::to_string(t) +
                ")\n\n| a | b |\n|---|---|\n| ~~x~~ | ^ |\n";
        texts.push_back(std::move(text));
    }
    std::vector<std::string> expected;
    for (const auto& text : texts)
        expected.push_back(SyntaxTree::dump(SyntaxTree::parse(text)->document()));

    std::vector<int> mismatches(texts.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                if (SyntaxTree::dump(SyntaxTree::parse(texts[t])->document()) != expected[t])
                    ++mismatches[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(texts.size(), 0));
}

TEST(SyntaxTreeProperties, PathologicalInputsFinishInLinearTime) {
    const auto repeat = [](std::string_view piece, std::size_t count) {
        std::string text;
        text.reserve(piece.size() * count);
        for (std::size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    struct Case {
        const char* name;
        std::function<std::string()> make;
        // Bound on the time against ordinary Markdown of the same size. Linear inputs denser in
        // markup than that cost up to about ten times as much per byte; the quadratic cases
        // these inputs stand for cost hundreds of times as much at these sizes.
        double maxRatio = 40;
    };
    const Case cases[] = {
        {"10000 nested block quotes", [&] { return repeat("> ", 10000) + "a\n"; }},
        {"10000 nested brackets",
         [&] { return repeat("[", 10000) + "a" + repeat("]", 10000) + "\n"; }},
        {"50000 emphasis delimiters", [&] { return repeat("*a_ ", 25000); }},
        {"50000 unmatched closers", [&] { return repeat("a_ ", 50000); }},
        {"one 1 MB line", [&] { return repeat("word ", 200000) + "\n"; }},
        {"10000 nested lists", [&] { return repeat("- ", 10000) + "a\n"; }},
        // The attributes' look-ahead may scan eight bytes for each byte of input.
        {"unclosed attribute openers on one long line", [&] { return repeat("^[", 50000); }, 120},
        {"attributes nested 10000 deep",
         [&] { return repeat("^[", 10000) + "a" + repeat("](x)", 10000) + "\n"; }},
        {"unclosed attributes", [&] { return repeat("^[a](", 30000); }, 120},
        // Position corrections, at most 64 per paragraph, each over the nodes after it.
        {"attributes over lines in one paragraph",
         [&] { return repeat("^[a\nb](c) ", 10000) + "\n"; }, 250},
        {"many code spans", [&] { return repeat("`a` ^[b](c) ", 50000); }},
        // Each link used to walk all the emphasis delimiters before it.
        {"a long paragraph of emphasis and links",
         [&] { return repeat("word *em* `code` [link](x) ", 16000) + "\n"; }},
        // Each link used to walk all the image openers before it.
        {"image openers that never close, each around a link",
         [&] { return repeat("![[]()", 20000) + "\n"; }},
        // Short rows completed to the header's width: a million empty cells unbounded.
        {"a table of 10000 columns over one-cell rows",
         [&] {
             return "|" + repeat(" c |", 10000) + "\n|" + repeat("---|", 10000) + "\n" +
                    repeat("| a |\n", 100);
         }},
        {"a table row of 60000 cells",
         [&] { return "| a | b |\n|---|---|\n" + repeat("|", 60000) + "\n"; }},
        // Each marker-like line used to parse the whole paragraph above it again.
        {"a paragraph of marker-like lines", [&] { return repeat("a|b|c\n-|-\n", 10000); }},
    };
    for (const auto& c : cases) {
        const std::string text = c.make();
        const std::u16string pathological = platform::utf16FromUTF8(text);
        const std::u16string ordinary =
            platform::utf16FromUTF8(quillmere::testing::ordinaryMarkdown(text.size()));
        std::optional<ParsedMarkdown> parsed;
        // Small inputs parse in a few milliseconds, where one run slowed by a busy core would
        // decide the ratio: they get more rounds, the large ones two.
        const double ratio = quillmere::testing::timeRatio(
            text.size() < 200000 ? 6 : 2,
            [&] {
                parsed.emplace(pathological);
                const auto plainText = ParsedMarkdown::plainText(parsed->document());
                const auto outline = parsed->outline();
            },
            [&] {
                const ParsedMarkdown reference(ordinary);
                const auto plainText = ParsedMarkdown::plainText(reference.document());
                const auto outline = reference.outline();
            });
        checkShape(*parsed, c.name);
        const std::size_t nodes = parsed->tree()->nodeCount();
        EXPECT_LT(ratio, c.maxRatio) << c.name;
        // Memory: at most two nodes per byte. Written out, a node takes at least a byte (a table
        // cell "|"); a table completes at most as many empty cells as it has bytes.
        EXPECT_LE(nodes, 2 * text.size() + 16) << c.name;
        std::printf("%-55s %8zu bytes %8zu nodes %6.1f\n", c.name, text.size(), nodes, ratio);
    }
}
