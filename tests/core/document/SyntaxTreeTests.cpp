/*
 * Parses short Markdown snippets and checks the tree that results, mostly by comparing a text dump
 * of it with an expected string. A case goes through expectDumps to bodyDump and dumpOf, which
 * parse the snippet, print the tree and drop the document line. In a dump each node has its own
 * line, indented two spaces per level, with a range of line:column positions that count from 1 and
 * whose end lies just past the last character; [-] stands for a node without a range. The table
 * budget and typed accessor tests walk the nodes directly instead, while the parsed tree is still
 * in scope.
 */
#include "core/document/SyntaxTree.hpp"

#include <gtest/gtest.h>

#include <string>

using quillmere::SyntaxNode;
using quillmere::SyntaxTree;

namespace {

// The tree is a local that lives until the return value has been built, so callers get a string of
// their own and never a reference into a tree that is gone.
std::string dumpOf(std::string_view markdown) {
    const auto tree = SyntaxTree::parse(markdown);
    return SyntaxTree::dump(tree->document());
}

// The dump without the document line, which only repeats the whole range.
std::string bodyDump(std::string_view markdown) {
    const std::string dump = dumpOf(markdown);
    // If the dump had no newline, find would return npos, and npos + 1 wraps to 0, so the whole
    // dump would come back instead of an exception.
    return dump.substr(dump.find('\n') + 1);
}

// The expected text starts at an indent of two spaces, because the top blocks are children of the
// document line that bodyDump removes.
struct DumpCase {
    const char* name;
    const char* markdown;
    const char* expected;
};

void expectDumps(std::initializer_list<DumpCase> cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing case, each
    // by its name.
    for (const auto& c : cases)
        EXPECT_EQ(bodyDump(c.markdown), c.expected) << c.name;
}

} // namespace

// A code node starts at its first backtick and ends after its last, while its quoted text holds
// the content alone. In "x ``a`b`` y" the opening run is at columns 3 and 4, the content at 5 to 7
// and the closing run at 8 and 9, which gives [1:3-1:10] and lets the next text start at 10. A run
// with no partner of the same length stays in the surrounding text and keeps its columns.
TEST(SyntaxTree, InlineCodeRangeCoversItsBackticks) {
    expectDumps({
        {"one backtick", "`a`\n", "  paragraph [1:1-1:4]\n    code [1:1-1:4] \"a\"\n"},
        {"two backticks around a backtick", "x ``a`b`` y\n",
         "  paragraph [1:1-1:12]\n    text [1:1-1:3] \"x \"\n    code [1:3-1:10] \"a`b\"\n"
         "    text [1:10-1:12] \" y\"\n"},
        {"three backticks", "```a```\n", "  paragraph [1:1-1:8]\n    code [1:1-1:8] \"a\"\n"},
        {"padding spaces are stripped from the code, not from the range", "`` `x` ``\n",
         "  paragraph [1:1-1:10]\n    code [1:1-1:10] \"`x`\"\n"},
        {"escaped backtick before the span", "\\``a`\n",
         "  paragraph [1:1-1:6]\n    text [1:1-1:3] \"`\"\n    code [1:3-1:6] \"a\"\n"},
        {"unmatched run stays text where it is", "``a`\n",
         "  paragraph [1:1-1:5]\n    text [1:1-1:5] \"``a`\"\n"},
        {"unmatched run after a code span", "`a` ``b\n",
         "  paragraph [1:1-1:8]\n    code [1:1-1:4] \"a\"\n    text [1:4-1:8] \" ``b\"\n"},
        {"unmatched run alone", "*x* ``\n",
         "  paragraph [1:1-1:7]\n    emph [1:1-1:4]\n      text [1:2-1:3] \"x\"\n"
         "    text [1:4-1:7] \" ``\"\n"},
        {"inside a block quote", "> `a`\n",
         "  block_quote [1:1-1:6]\n    paragraph [1:3-1:6]\n      code [1:3-1:6] \"a\"\n"},
    });
}

// A fence its container closes (no closing fence) ends with the container, not on the next line.
TEST(SyntaxTree, CodeBlockClosedByItsContainerEndsInsideIt) {
    expectDumps({
        {"list item", "- ~~~\n# x\n",
         "  list [1:1-1:6] tight\n    item [1:1-1:6]\n      code_block [1:3-1:6] info=\"\"\n"
         "  heading [2:1-2:4] level=1\n    text [2:3-2:4] \"x\"\n"},
        {"block quote", "> ```\n> code\nafter\n",
         "  block_quote [1:1-2:7]\n    code_block [1:3-2:7] info=\"\" \"code\\n\"\n"
         "  paragraph [3:1-3:6]\n    text [3:1-3:6] \"after\"\n"},
        {"next item", "- a\n\n  ```\n  b\n- c\n",
         "  list [1:1-5:4] loose\n    item [1:1-4:4]\n      paragraph [1:3-1:4]\n"
         "        text [1:3-1:4] \"a\"\n      code_block [3:3-4:4] info=\"\" \"b\\n\"\n"
         "    item [5:1-5:4]\n      paragraph [5:3-5:4]\n        text [5:3-5:4] \"c\"\n"},
        {"document end", "```\nopen to the end\n",
         "  code_block [1:1-2:16] info=\"\" \"open to the end\\n\"\n"},
    });
}

// An attribute span is ^[content](attributes), and its range runs from the caret through the
// closing parenthesis. In the first case the caret is at column 3 and the parenthesis at 18, hence
// [1:3-1:19]. The brackets' content is parsed as inlines, while the attributes themselves do not
// show in the dump. Cases that span lines also check the nodes after the span, since their columns
// must count from the start of the line on which the span closes. Without complete parentheses the
// source stays plain text.
TEST(SyntaxTree, AttributeSpans) {
    expectDumps({
        {"text with inlines", "a ^[b *c*](k: 'v') d\n",
         "  paragraph [1:1-1:21]\n    text [1:1-1:3] \"a \"\n    attribute [1:3-1:19]\n"
         "      text [1:5-1:7] \"b \"\n      emph [1:7-1:10]\n        text [1:8-1:9] \"c\"\n"
         "    text [1:19-1:21] \" d\"\n"},
        {"nested brackets, parentheses and a link", "^[a [b](u) (c)](x: (1))\n",
         "  paragraph [1:1-1:24]\n    attribute [1:1-1:24]\n      text [1:3-1:5] \"a \"\n"
         "      link [1:5-1:11] dest=\"u\"\n        text [1:6-1:7] \"b\"\n"
         "      text [1:11-1:15] \" (c)\"\n"},
        {"attribute in attribute", "^[^[a](x)](y)\n",
         "  paragraph [1:1-1:14]\n    attribute [1:1-1:14]\n      attribute [1:3-1:10]\n"
         "        text [1:5-1:6] \"a\"\n"},
        {"trailing space inside the brackets is text", "^[a ](x)\n",
         "  paragraph [1:1-1:9]\n    attribute [1:1-1:9]\n      text [1:3-1:5] \"a \"\n"},
        {"a bracket in code does not close", "^[`]` b](x)\n",
         "  paragraph [1:1-1:12]\n    attribute [1:1-1:12]\n      code [1:3-1:6] \"]\"\n"
         "      text [1:6-1:8] \" b\"\n"},
        {"empty attributes", "^[a]()\n",
         "  paragraph [1:1-1:7]\n    attribute [1:1-1:7]\n      text [1:3-1:4] \"a\"\n"},
        {"no parentheses: plain text", "^[a] b\n",
         "  paragraph [1:1-1:7]\n    text [1:1-1:7] \"^[a] b\"\n"},
        {"unclosed attributes: plain text", "^[a](b\n",
         "  paragraph [1:1-1:7]\n    text [1:1-1:7] \"^[a](b\"\n"},
        {"over two lines, with the positions after it", "x ^[a\n*b* c](k)  *d*\ne ^[f](g) h\n",
         "  paragraph [1:1-3:12]\n    text [1:1-1:3] \"x \"\n    attribute [1:3-2:10]\n"
         "      text [1:5-1:6] \"a\"\n      softbreak [-]\n      emph [2:1-2:4]\n"
         "        text [2:2-2:3] \"b\"\n      text [2:4-2:6] \" c\"\n"
         "    text [2:10-2:12] \"  \"\n    emph [2:12-2:15]\n      text [2:13-2:14] \"d\"\n"
         "    softbreak [-]\n    text [3:1-3:3] \"e \"\n    attribute [3:3-3:10]\n"
         "      text [3:5-3:6] \"f\"\n    text [3:10-3:12] \" h\"\n"},
        {"over lines in a quote", "> ^[p\n> q\n> s](t) *u*\n",
         "  block_quote [1:1-3:12]\n    paragraph [1:3-3:12]\n      attribute [1:3-3:8]\n"
         "        text [1:5-1:6] \"p\"\n        softbreak [-]\n        text [2:3-2:4] \"q\"\n"
         "        softbreak [-]\n        text [3:3-3:4] \"s\"\n      text [3:8-3:9] \" \"\n"
         "      emph [3:9-3:12]\n        text [3:10-3:11] \"u\"\n"},
        {"a caret alone", "2^3 and ^\n",
         "  paragraph [1:1-1:10]\n    text [1:1-1:10] \"2^3 and ^\"\n"},
        {"inside a link", "[a ^[b](x) c](u)\n",
         "  paragraph [1:1-1:17]\n    link [1:1-1:17] dest=\"u\"\n      text [1:2-1:4] \"a \"\n"
         "      attribute [1:4-1:11]\n        text [1:6-1:7] \"b\"\n      text [1:11-1:13] \" "
         "c\"\n"},
        {"in a table cell: text, never lost", "| a |\n|---|\n| b ^[x](k: v) y |\n",
         "  table [1:1-3:19] align=-\n    table_header [1:1-1:6]\n      table_cell [1:2-1:5]\n"
         "        text [1:3-1:4] \"a\"\n    table_body [3:1-3:19]\n      table_row [3:1-3:19]\n"
         "        table_cell [3:2-3:18]\n          text [3:3-3:17] \"b ^[x](k: v) y\"\n"},
    });
}

// A body cell that holds just a caret keeps its place and range but has no child, so the row keeps
// its number of cells. An escaped caret gives the text "^", and "x^" is left alone because the
// caret is not the whole content. The header is exempt, and a table without body rows still has a
// table_body, with no range.
TEST(SyntaxTree, CaretBodyCellsAreEmptied) {
    expectDumps({
        {"caret cells", "| a | b |\n|---|---|\n| ^ | \\^ |\n| x^ | ^ |\n",
         "  table [1:1-4:11] align=--\n    table_header [1:1-1:10]\n"
         "      table_cell [1:2-1:5]\n        text [1:3-1:4] \"a\"\n"
         "      table_cell [1:6-1:9]\n        text [1:7-1:8] \"b\"\n"
         "    table_body [3:1-4:11]\n      table_row [3:1-3:11]\n        table_cell [3:2-3:5]\n"
         "        table_cell [3:6-3:10]\n          text [3:7-3:9] \"^\"\n"
         "      table_row [4:1-4:11]\n        table_cell [4:2-4:6]\n"
         "          text [4:3-4:5] \"x^\"\n        table_cell [4:7-4:10]\n"},
        {"a caret header cell stays", "| ^ |\n|---|\n",
         "  table [1:1-2:6] align=-\n    table_header [1:1-1:6]\n      table_cell [1:2-1:5]\n"
         "        text [1:3-1:4] \"^\"\n    table_body [-]\n"},
    });
}

// Rows shorter than the header are completed with empty cells, within a budget that grows with
// the table's bytes: an ordinary sparse table stays whole, and a tiny row under thousands of
// columns ends the table instead of costing thousands of cells.
TEST(SyntaxTree, TablesCompleteShortRowsWithinABudget) {
    struct Case {
        const char* name;
        int columns;
        int rows;
        // Both limits are inclusive; equal limits demand an exact number of rows.
        int minRows, maxRows; // rows the table keeps
    };
    // Each row supplies one cell, so completing it adds columns - 1 empty ones: 11 per row in the
    // first case, 3300 in all. In the second case, keeping all 100 rows would add 100 * 9999,
    // nearly a million cells, from rows of six bytes each.
    const Case cases[] = {
        {"a dozen columns, rows of one cell", 12, 300, 300, 300},
        // About 80 KB of header and marker row: a few rows of 9999 empty cells, not 100.
        {"ten thousand columns, rows of one cell", 10000, 100, 1, 9},
    };
    for (const auto& c : cases) {
        // With two columns this would build "| h | h |", then "|---|---|", then the short rows "|
        // x |".
        std::string markdown = "|";
        for (int i = 0; i < c.columns; ++i)
            markdown += " h |";
        markdown += "\n|";
        for (int i = 0; i < c.columns; ++i)
            markdown += "---|";
        markdown += "\n";
        for (int i = 0; i < c.rows; ++i)
            markdown += "| x |\n";
        const auto tree = SyntaxTree::parse(markdown);
        // front() on an empty list is undefined, so the test has to stop here when nothing was
        // parsed.
        ASSERT_FALSE(tree->document().children().empty()) << c.name;
        const SyntaxNode* table = tree->document().children().front();
        ASSERT_EQ(table->kind(), SyntaxNode::Kind::table) << c.name;
        std::size_t rows = 0;
        // The header is a sibling of the body and is skipped, so the count covers body rows alone.
        // Whatever follows a table that was cut short is not looked at.
        for (const SyntaxNode* part : table->children())
            if (part->kind() == SyntaxNode::Kind::tableBody)
                rows += part->childCount();
        EXPECT_GE(rows, std::size_t(c.minRows)) << c.name;
        EXPECT_LE(rows, std::size_t(c.maxRows)) << c.name;
    }
}

TEST(SyntaxTree, KindsAndProperties) {
    expectDumps({
        {"ordered list with start", "3) a\n4) b\n",
         "  list [1:1-2:5] start=3 tight\n    item [1:1-1:5]\n      paragraph [1:4-1:5]\n"
         "        text [1:4-1:5] \"a\"\n    item [2:1-2:5]\n      paragraph [2:4-2:5]\n"
         "        text [2:4-2:5] \"b\"\n"},
        {"task items", "- [x] a\n- [ ] b\n- c\n",
         "  list [1:1-3:4] tight\n    tasklist [1:1-1:8] [x]\n      paragraph [1:7-1:8]\n"
         "        text [1:7-1:8] \"a\"\n    tasklist [2:1-2:8] [ ]\n      paragraph [2:7-2:8]\n"
         "        text [2:7-2:8] \"b\"\n    item [3:1-3:4]\n      paragraph [3:3-3:4]\n"
         "        text [3:3-3:4] \"c\"\n"},
        {"setext heading ends with its underline", "T\n===\nx\n",
         "  heading [1:1-2:4] level=1\n    text [1:1-1:2] \"T\"\n  paragraph [3:1-3:2]\n"
         "    text [3:1-3:2] \"x\"\n"},
        {"two-line setext heading in a quote", "> a\n> b\n> --\n\nx\n",
         "  block_quote [1:1-3:5]\n    heading [1:3-3:5] level=2\n      text [1:3-1:4] \"a\"\n"
         "      softbreak [-]\n      text [2:3-2:4] \"b\"\n  paragraph [5:1-5:2]\n"
         "    text [5:1-5:2] \"x\"\n"},
        {"setext heading and fenced code", "T\n---\n~~~ js x\nv\n~~~\n",
         "  heading [1:1-2:4] level=2\n    text [1:1-1:2] \"T\"\n"
         "  code_block [3:1-5:4] info=\"js x\" \"v\\n\"\n"},
        {"bare address stays text, strikethrough, straight quotes",
         "see www.example.com and \"q\" ~~s~~\n",
         "  paragraph [1:1-1:34]\n    text [1:1-1:29] \"see www.example.com and \"q\" \"\n"
         "    strikethrough [1:29-1:34]\n      text [1:31-1:32] \"s\"\n"},
        {"image, line break and inline HTML", "![alt *x*](p.png \"t\")  \n<b>\n",
         "  paragraph [1:1-2:4]\n    image [1:1-1:22] dest=\"p.png\"\n      text [1:3-1:7] \"alt "
         "\"\n"
         "      emph [1:7-1:10]\n        text [1:8-1:9] \"x\"\n    text [1:22-1:24]\n"
         "    linebreak [-]\n"
         "    html_inline [2:1-2:4] \"<b>\"\n"},
        {"html block and thematic break", "<div>\nx\n</div>\n\n***\n",
         "  html_block [1:1-3:7] \"<div>\\nx\\n</div>\\n\"\n  thematic_break [5:1-5:4]\n"},
    });
}

TEST(SyntaxTree, TypedAccessors) {
    const auto tree =
        SyntaxTree::parse("| a | b | c | d |\n|:--|:-:|--:|---|\n\n+ [link](</x y> \"T\")\n");
    const SyntaxNode& document = tree->document();
    // The indexing of both blocks below relies on this count.
    ASSERT_EQ(document.childCount(), 2u);
    const SyntaxNode& table = *document.children()[0];
    using Alignment = SyntaxNode::TableAlignment;
    // The colons in the marker row decide: :-- is left, :-: center, --: right, and --- none. The
    // range is copied into a vector so that it can be compared as a whole.
    EXPECT_EQ(
        std::vector<Alignment>(table.columnAlignments().begin(), table.columnAlignments().end()),
        (std::vector<Alignment>{Alignment::left, Alignment::center, Alignment::right,
                                Alignment::none}));
    const SyntaxNode& list = *document.children()[1];
    EXPECT_EQ(list.kind(), SyntaxNode::Kind::unorderedList);
    EXPECT_EQ(list.bulletMarker(), '+');
    // The path is list, item, paragraph, link.
    const SyntaxNode& link = *list.children()[0]->children()[0]->children()[0];
    ASSERT_EQ(link.kind(), SyntaxNode::Kind::link);
    // The angle brackets allow a space in the destination and are not part of it.
    EXPECT_EQ(link.destination(), "/x y");
    EXPECT_EQ(link.title(), "T");
    EXPECT_TRUE(link.isInline());
    EXPECT_EQ(link.parent()->kind(), SyntaxNode::Kind::paragraph);

    const auto empty = SyntaxTree::parse("[a]()\n");
    // An empty destination is reported as nullopt, not as an empty string.
    EXPECT_EQ(empty->document().children()[0]->children()[0]->destination(), std::nullopt);
}

TEST(SyntaxTree, NodesStayInsideTheirParents) {
    // The parser ends a fence left open in a container on the line of the block after it.
    expectDumps({
        {"open fence in a list item, heading after it", "- ```\n  code\n# H\n",
         "  list [1:1-2:7] tight\n    item [1:1-2:7]\n"
         "      code_block [1:3-2:7] info=\"\" \"code\\n\"\n"
         "  heading [3:1-3:4] level=1\n    text [3:3-3:4] \"H\"\n"},
        {"open fence in a quote, lazy text after it", "> ```\n> code\nlazy\n",
         "  block_quote [1:1-2:7]\n    code_block [1:3-2:7] info=\"\" \"code\\n\"\n"
         "  paragraph [3:1-3:5]\n    text [3:1-3:5] \"lazy\"\n"},
        {"open fence in a nested item that a blank line and text end",
         "1. a\n   - ~~~\n     x\n\n   b\n",
         "  list [1:1-5:5] start=1 tight\n    item [1:1-5:5]\n      paragraph [1:4-1:5]\n"
         "        text [1:4-1:5] \"a\"\n      list [2:4-4:1] tight\n        item [2:4-4:1]\n"
         "          code_block [2:6-4:1] info=\"\" \"x\\n\\n\"\n      paragraph [5:4-5:5]\n"
         "        text [5:4-5:5] \"b\"\n"},
    });
}
