/*
 * Renders short Markdown snippets and checks how headings, HTML blocks, quotes, code blocks and
 * thematic breaks come out. The tests share no state: a test renders its own document, finds a
 * word with offsetOf, then reads the font, colour, paragraph style or text blocks at that offset.
 * A gap between blocks may sit in paragraph spacing or in a text block's margin, so the spacing
 * checks say which of the two must carry it. Text blocks are listed outermost first, and pointer
 * equality means that paragraphs share one box.
 */
#include "RenderTestSupport.hpp"

#include "core/layout/ColumnTextBlock.hpp"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace quillmere::testing;
using platform::TextBlock;
using ValueType = platform::TextBlockValueType;
using Layer = platform::TextBlockLayer;
using Edge = platform::TextBlockEdge;

// Here minY is the top edge and maxY the bottom one, so a maxY margin is the gap below a block.
double width(const std::shared_ptr<TextBlock>& block, Layer layer, Edge edge) {
    return block->width(layer, edge);
}

TEST(RenderPassHeadings, RecordsHeadingsWithSlugs) {
    auto rendered = renderMarkdown("# Intro\n\n## Intro\n\ntext\n\n### intro\n\n#### Intro 1\n\n"
                                   "#\n\n# <b>\n\n# !!\n\n# ??\n");
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& heading : rendered.headings) {
        got.emplace_back(u8(heading.title), u8(heading.slug));
    }
    std::vector<std::pair<std::string, std::string>> expected{
        {"Intro", "intro"},     {"Intro", "intro-1"}, {"intro", "intro-2"},
        {"Intro 1", "intro-1"}, {"!!", ""},           {"??", "-1"}};
    EXPECT_EQ(got, expected);
    // Ranges count UTF-16 units in the whole rendered string and cover the title without its line
    // end. The bounds check below is for a heading that closes the document, which has no newline
    // after it.
    const auto& string = rendered.attributedString->string();
    for (const auto& heading : rendered.headings) {
        EXPECT_EQ(u8(string.substr(heading.range.location, heading.range.length)),
                  u8(heading.title));
        auto end = heading.range.max();
        if (end < static_cast<std::int64_t>(string.size())) {
            EXPECT_EQ(string[end], u'\n');
        }
    }
    EXPECT_EQ(rendered.headings[1].level, 2);
}

TEST(RenderPassHeadings, SpacingAroundHeadings) {
    struct Case {
        const char* markdown;
        const char* heading;
        double before;
        double after;
    };
    // The space above depends on level, 12 for level 1 and 6 for level 3, but is 0 when nothing is
    // rendered before the heading. A comment renders nothing, so the heading after it still counts
    // as first, while front matter does count as content. The 10 below is dropped when the heading
    // ends the document.
    const Case cases[] = {
        {"# First\n\ntext", "First", 0, 10},
        {"text\n\n# Big", "Big", 12, 0},
        {"text\n\n### Small\n\nmore", "Small", 6, 10},
        {"<!-- c -->\n\n# After comment", "After comment", 0, 0},
        {"---\na: b\n---\n# Title", "Title", 12, 0}, // the panel carries its 17 as margin
        {"- item\n\n  ### Inner\n- next", "Inner", 6, 10},
    };
    for (const auto& c : cases) {
        auto rendered = renderMarkdown(c.markdown);
        auto style = styleAt(rendered, offsetOf(rendered, c.heading));
        ASSERT_TRUE(style) << c.markdown;
        EXPECT_EQ(style->paragraphSpacingBefore(), c.before) << c.markdown;
        EXPECT_EQ(style->paragraphSpacing(), c.after) << c.markdown;
        EXPECT_EQ(style->lineSpacing(), 2) << c.markdown;
    }
}

// Level 6 is 14 points, smaller than the 15 point body text, and is the one level in the muted
// colour.
TEST(RenderPassHeadings, FontsAndColoursByLevel) {
    const double sizes[] = {29, 23, 19, 17, 15, 14};
    for (int level = 1; level <= 6; ++level) {
        auto rendered = renderMarkdown(std::string(level, '#') + " Head");
        auto font = fontAt(rendered, 0);
        ASSERT_TRUE(font) << level;
        EXPECT_EQ(font->pointSize(), sizes[level - 1]) << level;
        EXPECT_NE(font->symbolicTraits() & platform::FontTrait::bold, 0u) << level;
        EXPECT_EQ(colorAt(rendered, 0),
                  level == 6 ? Theme::standard().secondaryText : Theme::standard().text);
    }
    // Callout body text uses the ordinary colour, so this shows that level 6 stays muted there
    // too.
    auto callout = renderMarkdown("> [!NOTE]\n> ###### Six");
    EXPECT_EQ(colorAt(callout, offsetOf(callout, "Six")), Theme::standard().secondaryText);
}

TEST(RenderPassHTMLBlocks, CommentsVanishOtherBlocksShowVerbatim) {
    struct Case {
        const char* markdown;
        const char* text;
    };
    // A block vanishes when it both opens and closes with a comment, even if a tag stands between
    // them. With a comment at one end alone the whole block shows, comment included. Line breaks
    // inside a shown block become U+2028, which keeps it a single paragraph.
    const Case cases[] = {
        {"<!-- one -->\n\ntext", "text"},
        {"<!-- a --> <b>x</b> <!-- b -->\n\ntext", "text"},
        {"<!-- a\nb -->\n\ntext", "text"},
        {"<!-- a --> <div>x</div>\n\ntext", "<!-- a --> <div>x</div>\ntext"},
        {"<div>x</div>\n<!-- b -->\n\ntext", "<div>x</div>\xE2\x80\xA8<!-- b -->\ntext"},
        {"<div>\none\n</div>", "<div>\xE2\x80\xA8one\xE2\x80\xA8</div>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderedText(c.markdown), c.text) << c.markdown;
    }
    // The paragraph after the block matters: it is what makes the block carry 13 of spacing below.
    auto rendered = renderMarkdown("<div>\none\n</div>\n\nafter");
    EXPECT_EQ(colorAt(rendered, 0), Theme::standard().secondaryText);
    const auto font = fontAt(rendered, 0);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize(), 14);
    EXPECT_EQ(styleAt(rendered, 0)->paragraphSpacing(), 13);
    EXPECT_EQ(styleAt(rendered, 0)->lineSpacing(), 2);
}

// The bar is the quote's left border. The gap below the quote is the block's bottom margin, while
// paragraph spacing separates the text from the code inside it.
TEST(RenderPassQuotes, PlainQuoteHasBarAndMutedText) {
    auto rendered = renderMarkdown("> quoted\n>\n> ```\n> code\n> ```\n\nafter");
    auto style = styleAt(rendered, 0);
    ASSERT_EQ(style->textBlocks().size(), 1u);
    auto block = style->textBlocks()[0];
    EXPECT_TRUE(std::dynamic_pointer_cast<ColumnTextBlock>(block));
    EXPECT_EQ(width(block, Layer::border, Edge::minX), 3);
    EXPECT_EQ(width(block, Layer::padding, Edge::minX), 13);
    EXPECT_EQ(width(block, Layer::margin, Edge::maxY), 13);
    EXPECT_EQ(width(block, Layer::margin, Edge::minY), 0);
    EXPECT_EQ(block->borderColor(Edge::minX), Theme::standard().quoteBar);
    EXPECT_EQ(colorAt(rendered, 0), Theme::standard().secondaryText);
    EXPECT_EQ(style->paragraphSpacing(), 13);
    // The code block inside uses the ordinary text colour and nests its panel in the quote.
    auto code = offsetOf(rendered, "code");
    EXPECT_EQ(colorAt(rendered, code), Theme::standard().text);
    auto codeStyle = styleAt(rendered, code);
    ASSERT_EQ(codeStyle->textBlocks().size(), 2u);
    // The same object, not an equal one: sharing it is what puts the text and the code in one
    // quote.
    EXPECT_EQ(codeStyle->textBlocks()[0], block);
    // The code ends the quote, so its panel adds nothing below; the quote's own 13 is the whole
    // gap before "after".
    EXPECT_EQ(width(codeStyle->textBlocks()[1], Layer::margin, Edge::maxY), 0);
}

TEST(RenderPassQuotes, CalloutsShowTitleAndDropMarker) {
    struct Case {
        const char* markdown;
        const char* text;
        bool isCallout;
    };
    // The marker is matched in any letter case, must open the quote as plain text and must name a
    // known kind. An unknown kind, a missing bracket, emphasis around the marker or text before it
    // leaves an ordinary quote with the marker showing. A callout with no body keeps the newline
    // after its title.
    const Case cases[] = {
        {"> [!NOTE]\n> Body text", "Note\nBody text", true},
        {"> [!tip] Same line", "Tip\nSame line", true},
        {"> [!Important]\n>   spaced", "Important\nspaced", true},
        {"> [!WARNING]", "Warning\n", true},
        {"> [!CAUTION]\n> *em* start", "Caution\nem start", true},
        {"> [!NOTES]\n> x", "[!NOTES] x", false},
        {"> [!NOTE\n> x", "[!NOTE x", false},
        {"> *[!NOTE]*\n> x", "[!NOTE] x", false},
        {"> x [!NOTE]", "x [!NOTE]", false},
    };
    for (const auto& c : cases) {
        auto rendered = renderMarkdown(c.markdown);
        EXPECT_EQ(u8(rendered.attributedString->string()), c.text) << c.markdown;
        // The bar colour tells the two apart: a callout's bar must differ from the plain quote's.
        auto bar = styleAt(rendered, 0)->textBlocks()[0]->borderColor(Edge::minX);
        EXPECT_EQ(bar != Theme::standard().quoteBar, c.isCallout) << c.markdown;
    }
    // Unlike a plain quote, a callout keeps its body in the ordinary text colour; the kind's
    // colour goes to the title.
    auto note = renderMarkdown("> [!NOTE]\n> Body");
    EXPECT_EQ(colorAt(note, 0), platform::Color::systemBlue());
    EXPECT_EQ(fontAt(note, 0), platform::Font::systemFont(15, platform::FontWeight::semibold));
    EXPECT_EQ(styleAt(note, 0)->paragraphSpacing(), 4);
    EXPECT_EQ(colorAt(note, offsetOf(note, "Body")), Theme::standard().text);
}

// The 13 below a table is owed to the block that follows. The outer quote takes it as its top
// margin, and neither the inner quote nor the paragraph may add it again.
TEST(RenderPassQuotes, NestedQuotesAndOwedSpacing) {
    auto rendered = renderMarkdown("| a |\n|---|\n| b |\n\n> > inner\n\nafter");
    auto style = styleAt(rendered, offsetOf(rendered, "inner"));
    ASSERT_EQ(style->textBlocks().size(), 2u);
    auto outer = style->textBlocks()[0];
    auto inner = style->textBlocks()[1];
    EXPECT_EQ(width(outer, Layer::margin, Edge::minY), 13);
    EXPECT_EQ(width(inner, Layer::margin, Edge::minY), 0);
    EXPECT_EQ(width(inner, Layer::margin, Edge::minX), 0);
    EXPECT_EQ(style->paragraphSpacingBefore(), 0);
}

TEST(RenderPassCode, LinesShareOnePanel) {
    struct Case {
        const char* markdown;
        const char* text;
    };
    // The newline before the closing fence is not part of the code, but a blank line above it is,
    // so "last blank" keeps one newline. The language name after the fence never reaches the text.
    const Case cases[] = {
        {"```\none\ntwo\nthree\n```", "one\ntwo\nthree"},
        {"```\nlast blank\n\n```", "last blank\n"},
        {"```\n```", ""},
        {"    indented\n    code", "indented\ncode"},
        {"```swift\nlet x = 1\n```", "let x = 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderedText(c.markdown), c.text) << c.markdown;
    }
    auto rendered = renderMarkdown("text\n\n```\none\n\nthree\n```\n\nafter");
    auto first = styleAt(rendered, offsetOf(rendered, "one"));
    // "one" and its newline take four characters, so this is the newline that makes up the empty
    // line.
    auto empty = offsetOf(rendered, "one") + 4;
    auto third = styleAt(rendered, offsetOf(rendered, "three"));
    ASSERT_EQ(first->textBlocks().size(), 1u);
    EXPECT_EQ(first->textBlocks()[0], third->textBlocks()[0]);
    auto panel = std::dynamic_pointer_cast<RoundedTextBlock>(first->textBlocks()[0]);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->fillColor, Theme::standard().codeBackground);
    EXPECT_EQ(width(panel, Layer::padding, Edge::minY), 11);
    EXPECT_EQ(width(panel, Layer::padding, Edge::maxY), 11);
    EXPECT_EQ(width(panel, Layer::padding, Edge::minX), 14);
    EXPECT_EQ(width(panel, Layer::padding, Edge::maxX), 14);
    // The gap below has to be a panel margin: every code line is a paragraph of its own, so
    // paragraph spacing would also open gaps between the lines.
    EXPECT_EQ(width(panel, Layer::margin, Edge::maxY), 13);
    EXPECT_EQ(first->lineSpacing(), 3);
    EXPECT_EQ(first->paragraphSpacing(), 0);
    const auto codeFont = fontAt(rendered, offsetOf(rendered, "one"));
    ASSERT_TRUE(codeFont);
    EXPECT_EQ(codeFont->pointSize(), 14);
    EXPECT_EQ(fontAt(rendered, empty), platform::Font::systemFont(15)); // empty line: body font
}

// The panel takes the 13 owed by the table as its top margin, and has none below because it ends
// the document.
TEST(RenderPassCode, CodePanelMarginsFollowTablesAndDocumentEnd) {
    auto rendered = renderMarkdown("| a |\n|---|\n| b |\n\n```\ncode\n```");
    auto panel = styleAt(rendered, offsetOf(rendered, "code"))->textBlocks()[0];
    EXPECT_EQ(width(panel, Layer::margin, Edge::minY), 13);
    EXPECT_EQ(width(panel, Layer::margin, Edge::maxY), 0);
}

TEST(RenderPassThematicBreak, RuleIsTopBorderWithAtLeastSixAround) {
    struct Case {
        const char* markdown;
        double top;
        double bottom;
    };
    // Margins are the larger of 6 and the spacing due on that side. A paragraph carries its own
    // spacing, so 6 remains above the rule; a table owes 13, which replaces the 6 rather than
    // adding to it. Below, 13 is due when a block follows and nothing at the end.
    const Case cases[] = {
        {"a\n\n---\n\nb", 6, 13},
        {"a\n\n---", 6, 6},
        {"| a |\n|---|\n| b |\n\n---\n\nb", 13, 13},
    };
    for (const auto& c : cases) {
        auto rendered = renderMarkdown(c.markdown);
        // A non-breaking space gives the rule a character to hold its style; at 1 point it adds
        // almost no height.
        auto at = offsetOf(rendered, "\xC2\xA0");
        auto style = styleAt(rendered, at);
        ASSERT_EQ(style->textBlocks().size(), 1u) << c.markdown;
        auto rule = style->textBlocks()[0];
        EXPECT_EQ(width(rule, Layer::border, Edge::minY), 1);
        EXPECT_EQ(rule->borderColor(Edge::minY), Theme::standard().separator);
        EXPECT_EQ(width(rule, Layer::margin, Edge::minY), c.top) << c.markdown;
        EXPECT_EQ(width(rule, Layer::margin, Edge::maxY), c.bottom) << c.markdown;
        const auto font = fontAt(rendered, at);
        ASSERT_TRUE(font) << c.markdown;
        EXPECT_EQ(font->pointSize(), 1);
    }
}

} // namespace
} // namespace quillmere
