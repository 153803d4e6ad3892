// Properties of the parse over real and hostile Markdown: the GitHub-flavoured Markdown example
// files and cmark-gfm's own, parses on several threads at once, and pathological inputs.
#include "core/document/ParsedMarkdown.hpp"
#include "core/document/SyntaxTree.hpp"
#include "platform/foundation/Unicode.hpp"
#include "support/Fixtures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
    };
    const Case cases[] = {
        {"10000 nested block quotes", [&] { return repeat("> ", 10000) + "a\n"; }},
        {"10000 nested brackets",
         [&] { return repeat("[", 10000) + "a" + repeat("]", 10000) + "\n"; }},
        {"50000 emphasis delimiters", [&] { return repeat("*a_ ", 25000); }},
        {"50000 unmatched closers", [&] { return repeat("a_ ", 50000); }},
        {"one 1 MB line", [&] { return repeat("word ", 200000) + "\n"; }},
        {"10000 nested lists", [&] { return repeat("- ", 10000) + "a\n"; }},
        {"unclosed attribute openers on one long line", [&] { return repeat("^[", 50000); }},
        {"attributes nested 10000 deep",
         [&] { return repeat("^[", 10000) + "a" + repeat("](x)", 10000) + "\n"; }},
        {"unclosed attributes", [&] { return repeat("^[a](", 30000); }},
        {"attributes over lines in one paragraph",
         [&] { return repeat("^[a\nb](c) ", 10000) + "\n"; }},
        {"many code spans", [&] { return repeat("`a` ^[b](c) ", 50000); }},
    };
    for (const auto& c : cases) {
        const std::string text = c.make();
        const auto start = std::chrono::steady_clock::now();
        const ParsedMarkdown parsed(platform::utf16FromUTF8(text));
        checkShape(parsed, c.name);
        const auto plain = ParsedMarkdown::plainText(parsed.document());
        const auto outline = parsed.outline();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Generous: these take well under a second in a release build, a few seconds under
        // sanitizers on a busy machine.
        EXPECT_LT(seconds, 15.0) << c.name;
    }
}
