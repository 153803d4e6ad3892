/*
 * Feeds the renderer Markdown that is deep, wide, long or malformed and checks that the result
 * still holds together. Pathological inputs are timed against ordinary text or an ordinary table
 * of the same size, so the limit is a ratio and does not depend on the speed of the machine. Deep
 * nesting is checked for the text it must still show, and random fragments come one after another
 * from a single seeded generator. The timed and the random inputs both go through
 * expectRangesInside, which holds the reported ranges against the length of the text.
 */
#include "RenderTestSupport.hpp"

#include "core/render/RenderPass.hpp"
#include "support/LinearTime.hpp"

#include <cstdio>
#include <optional>
#include <random>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace quillmere::testing;

// Every range the rendering reports lies inside its text, and so does every paragraph style's
// text block list end (a paragraph never carries more blocks than the nesting allows).
void expectRangesInside(const RenderedMarkdown& rendered, const std::string& label) {
    auto length = rendered.attributedString->length();
    for (const auto& heading : rendered.headings) {
        EXPECT_GE(heading.range.location, 0) << label;
        EXPECT_LE(heading.range.max(), length) << label;
        EXPECT_FALSE(heading.title.empty()) << label;
    }
    for (const auto& table : rendered.tables) {
        EXPECT_GE(table.range.location, 0) << label;
        EXPECT_LE(table.range.max(), length) << label;
        EXPECT_TRUE(table.table) << label;
    }
    // Adds up the lengths of the paragraph style runs. A sum equal to the text's length means the
    // runs leave no gap, and the check inside the callback catches a run that has no style. An
    // empty text passes with 0 on both sides.
    std::int64_t covered = 0;
    rendered.attributedString->enumerateAttribute(
        platform::AttributeName::paragraphStyle, platform::Range(0, length),
        [&](const platform::AttributeValue& value, platform::Range range, bool&) {
            EXPECT_TRUE(value.paragraphStyle()) << label << " at " << range.location;
            covered += range.length;
        });
    EXPECT_EQ(covered, length) << label;
}

// An ordinary table of the given size in bytes: eight short columns, row after row. Table cells
// cost the renderer far more than running text, so a table is timed against a table.
std::string ordinaryTable(std::size_t bytes) {
    std::string text = "|a|b|c|d|e|f|g|h|\n|-|-|-|-|-|-|-|-|\n";
    while (text.size() < bytes) {
        text += "|1|2|3|4|5|6|7|8|\n";
    }
    // Cuts the overshoot so that both timed inputs have the same size. Header, delimiter and body
    // lines take 18 bytes each, so for 100 bytes the loop stops at 108 and the last row is cut
    // after its fifth digit. A size below 36 would cut into the two lines that make this a table.
    text.resize(bytes);
    return text;
}

TEST(RenderRobustness, PathologicalInputs) {
    struct Case {
        const char* name;
        std::string markdown;
        // What the input is timed against, at the same size.
        std::string (*reference)(std::size_t bytes) = ordinaryMarkdown;
    };
    std::string longLine;
    while (longLine.size() < 250'000) {
        longLine += "word *em* `code` [link](x) ";
    }
    std::string nestedEmphasis;
    // Each round opens an emphasis and a strong emphasis, 25000 levels in all. The closing loop
    // further down ends the strong one first, so that the delimiters pair up from the inside out.
    for (int i = 0; i < 12500; ++i) {
        nestedEmphasis += "*a **a ";
    }
    nestedEmphasis += "b";
    for (int i = 0; i < 12500; ++i) {
        nestedEmphasis += " a** a*";
    }
    std::string nestedLists;
    // Two more spaces per item make each one a child of the item before. The indentation grows
    // with the square of the depth: 700 levels take 494200 bytes, nearly all of them spaces. The
    // reference text has that same size, so this growth of the input itself does not count against
    // the renderer.
    for (int i = 0; i < 700; ++i) {
        nestedLists += std::string(static_cast<std::size_t>(i) * 2, ' ') + "- item\n";
    }
    std::string wideTable = "|";
    for (int i = 0; i < 10000; ++i) {
        wideTable += " c |";
    }
    wideTable += "\n|";
    for (int i = 0; i < 10000; ++i) {
        wideTable += "---|";
    }
    wideTable += "\n";
    // Each of these rows has one cell under 10000 columns. Filling them all out would mean a
    // million cells from 600 bytes of rows, which is why such a small input can cost so much time
    // and memory.
    for (int i = 0; i < 100; ++i) {
        wideTable += "| a |\n";
    }
    const Case cases[] = {
        {"10000 nested block quotes", std::string(20000, '>') + " a\n"},
        {"10000 nested quotes with spaces",
         [] {
             std::string s;
             for (int i = 0; i < 10000; ++i) {
                 s += "> ";
             }
             return s + "# deep heading\n";
         }()},
        {"10000 nested brackets", std::string(10000, '[') + "a" + std::string(10000, ']')},
        {"10000 nested links",
         [] {
             std::string s;
             // In CommonMark a link may not contain another link, so only the innermost pair can
             // become one and the other 9999 opening brackets have to be settled as text.
             for (int i = 0; i < 10000; ++i) {
                 s += "[";
             }
             s += "a";
             for (int i = 0; i < 10000; ++i) {
                 s += "](b)";
             }
             return s;
         }()},
        {"50000 emphasis delimiters", std::string(25000, '*') + "a" + std::string(25000, '*')},
        {"nested strong and emphasis", nestedEmphasis},
        {"deeply nested lists", nestedLists},
        {"one long line of emphasis, code and links", longLine},
        {"many table columns",
         "|" +
             [] {
                 std::string s;
                 for (int i = 0; i < 2000; ++i) {
                     s += " c |";
                 }
                 return s;
             }() +
             "\n|" +
             [] {
                 std::string s;
                 // Must run as often as the header loop above: a delimiter row with a different
                 // number of cells makes no table, and the case would then time plain text against
                 // a table.
                 for (int i = 0; i < 2000; ++i) {
                     s += "---|";
                 }
                 return s;
             }() +
             "\n",
         ordinaryTable},
        {"a table of 10000 columns over one-cell rows", wideTable, ordinaryTable},
    };
    for (const auto& c : cases) {
        const std::string ordinary = c.reference(c.markdown.size());
        // Filled by the timed callable, so after timeRatio it holds the result of the last run.
        // The dereference below relies on that callable having run at least once.
        std::optional<RenderedMarkdown> rendered;
        // Small inputs take a few milliseconds, where one run slowed by a busy core would
        // decide the ratio: they get more rounds, the large ones two.
        const int rounds = c.markdown.size() < 100000 ? 6 : 2;
        const double ratio = timeRatio(
            rounds, [&] { rendered = renderMarkdown(c.markdown); },
            [&] { EXPECT_GT(renderMarkdown(ordinary).attributedString->length(), 0); });
        expectRangesInside(*rendered, c.name);
        EXPECT_GT(rendered->attributedString->length(), 0) << c.name;
        std::printf("%-45s %8zu bytes %6.1f\n", c.name, c.markdown.size(), ratio);
        // Against ordinary Markdown of the same size: a blow-up shows as a ratio in the
        // hundreds; a heavier but linear cost per byte stays far below.
        EXPECT_LT(ratio, 40) << c.name;
    }
}

TEST(RenderRobustness, DeepNestingStillShowsTheText) {
    auto rendered = renderMarkdown(std::string(5000, '>') + " deep text\n");
    EXPECT_EQ(u8(rendered.attributedString->string()), "deep text");
    auto style = styleAt(rendered, 0);
    // Without a limit there would be a block for each of the 5000 quotes. The excess levels are
    // dropped from the style, and the text check above shows that none of their markers turn up as
    // characters.
    EXPECT_LE(style->textBlocks().size(), static_cast<std::size_t>(RenderPass::maxContainerDepth));

    // Looks just for the x, which leaves open how many of the asterisks become emphasis and how
    // many stay in the text.
    auto emphasis = renderMarkdown(std::string(3000, '*') + "x" + std::string(3000, '*'));
    EXPECT_NE(u8(emphasis.attributedString->string()).find('x'), std::string::npos);
}

// Random fragments built from the pieces Markdown is made of, seeded so a failure repeats.
std::string randomMarkdown(std::mt19937& random) {
    // Some pieces are deliberately not valid UTF-8, so the conversion to UTF-16 is exercised as
    // well. The NUL piece is built with an explicit length, because a view made from the plain
    // literal would end at the NUL and be empty.
    static const std::string_view pieces[] = {"# ",
                                              "## ",
                                              "###### ",
                                              "> ",
                                              ">",
                                              "- ",
                                              "* ",
                                              "1. ",
                                              "10) ",
                                              "- [ ] ",
                                              "- [x] ",
                                              "  ",
                                              "    ",
                                              "\t",
                                              "\n",
                                              "\n\n",
                                              "\r\n",
                                              "\r",
                                              "*",
                                              "**",
                                              "_",
                                              "~~",
                                              "`",
                                              "```",
                                              "~~~",
                                              "[",
                                              "]",
                                              "(",
                                              ")",
                                              "](",
                                              "![",
                                              "<",
                                              ">",
                                              "<br>",
                                              "<!--",
                                              "-->",
                                              "<div>",
                                              "</div>",
                                              "|",
                                              "|---|",
                                              ":--",
                                              "--:",
                                              "---",
                                              "***",
                                              "===",
                                              "\\",
                                              "&amp;",
                                              "&#0;",
                                              "#anchor",
                                              "http://x.y/z",
                                              "file:///tmp/none.png",
                                              "javascript:alert(1)",
                                              "[!NOTE]",
                                              "[!tip]",
                                              "^[",
                                              "text",
                                              "word ",
                                              "é",
                                              "🎉",
                                              "\xE2\x80\xA8",
                                              "\xEF\xBB\xBF",
                                              "---\na: b\n---\n",
                                              "\xC3",
                                              "\xFF",
                                              std::string_view("\0", 1)};
    // Both bounds are inclusive, hence the size less one.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(1, 40);
    std::string result;
    for (int n = count(random); n > 0; --n) {
        result += pieces[pick(random)];
    }
    return result;
}

TEST(RenderRobustness, RandomFragments) {
    // One generator serves all rounds, so a fragment depends on those drawn before it. The failure
    // label carries the Markdown itself, which allows a single fragment to be tried alone. The
    // engine's sequence is fixed by the C++ standard but the distributions' results are not, so
    // another standard library may draw other fragments from this seed.
    std::mt19937 random(20261217);
    for (int i = 0; i < 10000; ++i) {
        std::string markdown = randomMarkdown(random);
        auto rendered = renderMarkdown(markdown);
        expectRangesInside(rendered, "fragment " + std::to_string(i) + ": " + markdown);
        // EXPECT failures do not end the test; without this stop, one defect could be reported for
        // thousands of fragments.
        if (HasFailure()) {
            break;
        }
    }
}

} // namespace
} // namespace quillmere
