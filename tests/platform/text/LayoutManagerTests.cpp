/*
 * Builds small styled texts, has them laid out and checks where the lines end up. A builder
 * function appends paragraphs to a TextSystem, whose layout manager then gives back the geometry,
 * either as a text dump or through queries. The dumps are compared with golden files, one for each
 * builder in the parameter list. Two further tests need no stored result: one asks the layout
 * manager for the glyphs in a rectangle and compares them with its own line list, the other
 * compares one long layout with separate layouts of the same paragraphs.
 */
#include "LayoutTestSupport.hpp"

#include "platform/graphics/Color.hpp"
#include "platform/text/LayoutSnapshot.hpp"
#include "platform/text/TextAttachment.hpp"
#include "platform/text/TextTable.hpp"
#include "platform/text/TextTableBlock.hpp"
#include "support/Golden.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace platform {
namespace {

using testing::TextSystem;

// Gives a separate object on each call. Styles are handed on by shared pointer, so a builder that
// needs two different settings must call this twice rather than change a style it has already
// appended.
std::shared_ptr<MutableParagraphStyle> newStyle() {
    return std::make_shared<MutableParagraphStyle>();
}

// An attachment cell of a fixed size standing on the baseline.
class BoxCell : public TextAttachmentCell {
public:
    explicit BoxCell(Size size) : size_(size) {}
    Size cellSize() const override { return size_; }
    // The appearance is ignored, so the box keeps the same blue in light and dark pictures.
    void draw(cairo_t* cr, Rect frame, const Appearance&) const override {
        cairo_set_source_rgb(cr, 0.2, 0.5, 0.9);
        cairo_rectangle(cr, frame.x(), frame.y(), frame.width(), frame.height());
        cairo_fill(cr);
    }

private:
    Size size_;
};

// The first two paragraphs share a style, so the gap between them involves both the 6 after and
// the 3 before. The third has a fresh style and no line break, which keeps an empty last line out
// of this case.
void plainParagraphs(TextSystem<>& t) {
    auto style = newStyle();
    style->setParagraphSpacing(6);
    style->setParagraphSpacingBefore(3);
    style->setLineSpacing(2);
    t.append(u"A first paragraph long enough to wrap over two lines.\n", style);
    t.append(u"Second.\n", style);
    t.append(u"Third, without spacing.", newStyle());
}

void hangingIndent(TextSystem<>& t) {
    auto style = newStyle();
    style->setHeadIndent(30);
    // The left stop equals the head indent. The number ends at 20, whether it is "1." or "10.",
    // the text starts at 30, and wrapped lines start at 30 as well. Changing one of the two 30s
    // without the other would break that alignment.
    style->setTabStops({{TextTabAlignment::right, 20}, {TextTabAlignment::left, 30}});
    t.append(u"\t1.\tAn item whose text wraps under its own first word.\n", style);
    t.append(u"\t10.\tAnother.", style);
}

// Takes 3 of border and 10 of padding on the minX side, so text inside starts 13 further in. Each
// call makes a new block, which lets nestedQuote put one inside another.
std::shared_ptr<TextBlock> quoteBlock() {
    auto block = std::make_shared<TextBlock>();
    block->setWidth(3, TextBlockValueType::absolute, TextBlockLayer::border, TextBlockEdge::minX);
    block->setWidth(10, TextBlockValueType::absolute, TextBlockLayer::padding, TextBlockEdge::minX);
    block->setWidth(4, TextBlockValueType::absolute, TextBlockLayer::margin, TextBlockEdge::minY);
    block->setWidth(4, TextBlockValueType::absolute, TextBlockLayer::margin, TextBlockEdge::maxY);
    block->setBorderColor(Color::systemGreen(), TextBlockEdge::minX);
    return block;
}

void nestedQuote(TextSystem<>& t) {
    auto outer = quoteBlock();
    auto inner = quoteBlock();
    auto outerStyle = newStyle();
    outerStyle->setTextBlocks({outer});
    auto innerStyle = newStyle();
    // Blocks are listed from the outermost inwards. The same outer object stands in both styles,
    // so the three quoted paragraphs lie in one block around the inner one; a second quoteBlock()
    // here would start a separate quote. The inner text is set in twice, by 2 x 13 = 26.
    innerStyle->setTextBlocks({outer, inner});
    t.append(u"Before.\n");
    t.append(u"Quoted text.\n", outerStyle);
    t.append(u"Nested quote text that wraps in the narrower block.\n", innerStyle);
    t.append(u"Quoted again.\n", outerStyle);
    t.append(u"After.");
}

void codePanel(TextSystem<>& t) {
    auto block = std::make_shared<TextBlock>();
    block->setWidth(8, TextBlockValueType::absolute, TextBlockLayer::padding);
    block->setWidth(6, TextBlockValueType::absolute, TextBlockLayer::margin, TextBlockEdge::minY);
    block->setWidth(6, TextBlockValueType::absolute, TextBlockLayer::margin, TextBlockEdge::maxY);
    block->setBackgroundColor(Color::white(0.9));
    auto style = newStyle();
    // One block object serves the three code lines, so they form a single panel with one
    // background instead of three panels with margins between them.
    style->setTextBlocks({block});
    AttributeDictionary mono{
        {AttributeName::font,
         *Font::make(FontDescriptor("DejaVu Sans Mono", FontWeight::regular, FontSlant::upright),
                     11)}};
    t.append(u"Code:\n");
    t.append(u"int main() {\n", style, mono);
    t.append(u"    return 0;\n", style, mono);
    t.append(u"}\n", style, mono);
    t.append(u"Done.");
}

void rule(TextSystem<>& t) {
    auto block = std::make_shared<TextBlock>();
    block->setWidth(1, TextBlockValueType::absolute, TextBlockLayer::border, TextBlockEdge::maxY);
    block->setWidth(8, TextBlockValueType::absolute, TextBlockLayer::margin, TextBlockEdge::minY);
    block->setBorderColor(Color::separator(), TextBlockEdge::maxY);
    auto style = newStyle();
    style->setTextBlocks({block});
    t.append(u"Above.\n");
    // The non-breaking space gives the paragraph something to lay out, and the font size of 2
    // keeps its line low, so that little more than the border and the margin above it takes up
    // height.
    t.append(u"\u00A0\n", style, {{AttributeName::font, testing::dejaVu(2)}});
    t.append(u"Below.");
}

void table3x3(TextSystem<>& t) {
    auto table = std::make_shared<TextTable>();
    table->setNumberOfColumns(3);
    table->setCollapsesBorders(true);
    const char16_t* cells[3][3] = {
        {u"Name", u"Kind", u"Notes"},
        {u"alpha", u"a", u"A note long enough to wrap inside its narrow cell."},
        {u"beta", u"b", u"Short."},
    };
    t.append(u"Table:\n");
    // Cells are appended row by row, the order in which their paragraphs stand in the text. The
    // shared table pointer and the row and column numbers tie them together.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            auto cell = std::make_shared<TextTableBlock>(table, row, 1, column, 1);
            // The contents add up to 60 + 60 + 90 = 210. Padding of 4 on both sides of three cells
            // brings that to 234, and borders of 1 counted singly would make 240, the width the
            // golden test lays out in.
            cell->setContentWidth(column == 2 ? 90 : 60, TextBlockValueType::absolute);
            cell->setWidth(4, TextBlockValueType::absolute, TextBlockLayer::padding);
            cell->setWidth(1, TextBlockValueType::absolute, TextBlockLayer::border);
            cell->setBorderColor(Color::separator());
            auto style = newStyle();
            style->setTextBlocks({cell});
            // The line break ends the cell's paragraph. Each cell has a block and a style of its
            // own, so text without the break would run into the next cell's paragraph.
            t.append(std::u16string(cells[row][column]) + u"\n", style);
        }
    t.append(u"After.");
}

void tallAttachment(TextSystem<>& t) {
    auto attachment = std::make_shared<TextAttachment>(std::make_shared<BoxCell>(Size{20, 30}));
    t.append(u"Picture ");
    // U+FFFC is the object replacement character: it holds the attachment's place in the text, and
    // the attribute on that one character says what stands there.
    t.append(u"\uFFFC", nullptr, {{AttributeName::attachment, attachment}});
    t.append(u" inline.\nNext line.");
}

// The only builder whose text ends in a line break, which is what calls for an extra line
// fragment.
void emptyLastLine(TextSystem<>& t) { t.append(u"Line.\n"); }

// Every line of a table is among the glyphs of a thin rectangle through its middle, also the
// lower lines of a row's first cell, which reach below the row's later, shorter cells.
TEST(LayoutManagerTables, AThinRectangleFindsEveryLineOfARow) {
    TextSystem<> t(400);
    auto table = std::make_shared<TextTable>();
    table->setNumberOfColumns(3);
    table->setCollapsesBorders(true);
    t.append(u"Before.\n");
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 3; ++column) {
            auto cell = std::make_shared<TextTableBlock>(table, row, 1, column, 1);
            cell->setContentWidth(80, TextBlockValueType::absolute);
            cell->setWidth(4, TextBlockValueType::absolute, TextBlockLayer::padding);
            cell->setWidth(1, TextBlockValueType::absolute, TextBlockLayer::border);
            auto style = newStyle();
            style->setTextBlocks({cell});
            // Rows 1, 3 and 5 get a first cell that wraps beside two short ones; rows 0, 2 and 4
            // are short throughout, so tall and low rows alternate.
            t.append(column == 0 && row % 2 == 1
                         ? u"A first cell long enough to wrap over several lines.\n"
                         : u"Short.\n",
                     style);
        }
    t.append(u"After.");
    LayoutManager& lm = *t.layoutManager;
    std::vector<std::pair<Rect, Range>> lines;
    lm.enumerateLineFragments({0, t.storage->length()},
                              [&](Rect rect, Rect, TextContainer*, Range glyphs, bool&) {
                                  lines.push_back({rect, glyphs});
                              });
    // Eighteen cells and the two paragraphs around the table give 20 lines if nothing wraps. More
    // than 20 proves that a cell did wrap, without which the check below would miss the case it is
    // for.
    ASSERT_GT(lines.size(), 20u);
    for (const auto& [rect, glyphs] : lines) {
        // The strip is 1 high, centred on the line and as wide as the container, so it also
        // crosses the neighbouring cells. For a middle at y 50 it runs from 49.5 to 50.5.
        const Range found = lm.glyphRange(Rect(0, rect.midY() - 0.5, 400, 1));
        // Containment is tested, not equality, since the range found may also take in glyphs of
        // other cells in the row.
        EXPECT_TRUE(found.location <= glyphs.location && glyphs.max() <= found.max())
            << "line at " << glyphs.location << " y " << rect.midY() << " found " << found.location
            << "+" << found.length;
    }
}

// Short paragraphs of table cells alike in text, font and settings are laid out once and their
// lines reused: each cell below lies as it does laid out alone, also after others that differ
// from it in one thing only (font, alignment, width, indent, emptiness, the run it is in).
TEST(LayoutManagerKnownLines, ShortCellParagraphsLieAsWhenLaidOutAlone) {
    // The defaults describe the plain case, so an entry below spells out only what sets it apart,
    // plus the fields before that one.
    struct Paragraph {
        const char* name;
        std::u16string text;
        double size = 12;
        TextAlignment alignment = TextAlignment::natural;
        double firstIndent = 0;
        double headIndent = 0;
        double tailIndent = 0;
        bool underlinedHalf = false; // a second run over its last character
    };
    // The order counts: "plain" comes first, its variants follow, and "plain again" repeats it
    // after all of them. "other text" has the same length and differs only in one capital letter.
    const std::vector<Paragraph> paragraphs = {
        {"plain", u"word word"},
        {"larger", u"word word", 24},
        {"centred", u"word word", 12, TextAlignment::center},
        {"right", u"word word", 12, TextAlignment::right},
        {"narrow", u"word word", 12, TextAlignment::natural, 0, 0, 40},
        {"indented", u"word word", 12, TextAlignment::natural, 30, 0},
        {"hanging", u"word word", 12, TextAlignment::natural, 0, 30},
        {"two runs", u"word word", 24, TextAlignment::natural, 0, 0, 0, true},
        {"empty", u""},
        {"empty larger", u"", 24},
        {"empty centred", u"", 12, TextAlignment::center},
        {"plain again", u"word word"},
        {"other text", u"word Word"},
    };
    // Each paragraph the one cell of a table of its own.
    auto append = [](TextSystem<>& t, const Paragraph& p) {
        auto table = std::make_shared<TextTable>();
        table->setNumberOfColumns(1);
        auto cell = std::make_shared<TextTableBlock>(table, 0, 1, 0, 1);
        // With 5 of padding on both sides the cell takes 170, which fits the 200 of the containers
        // used below.
        cell->setContentWidth(160, TextBlockValueType::absolute);
        cell->setWidth(5, TextBlockValueType::absolute, TextBlockLayer::padding);
        auto style = newStyle();
        style->setTextBlocks({cell});
        style->setAlignment(p.alignment);
        style->setFirstLineHeadIndent(p.firstIndent);
        style->setHeadIndent(p.headIndent);
        style->setTailIndent(p.tailIndent);
        const AttributeDictionary font{{AttributeName::font, platform::testing::dejaVu(p.size)}};
        std::u16string text = p.text;
        // The second run differs by a font 6 larger; no underline is set. For "two runs" that
        // makes "word wor" at 24, "d" at 30 and the line break at 24 again. The text must not be
        // empty here, as size() - 1 would wrap around.
        if (p.underlinedHalf) {
            t.append(text.substr(0, text.size() - 1), style, font);
            AttributeDictionary underlined = font;
            underlined.set(AttributeName::font, platform::testing::dejaVu(p.size + 6));
            t.append(text.substr(text.size() - 1), style, underlined);
            t.append(u"\n", style, font);
        } else {
            t.append(text + u"\n", style, font);
        }
    };
    struct Place {
        Rect fragment;
        Rect used;
        Point location;
        std::size_t lines = 0;
    };
    // The paragraph beginning at `start` in t, its top at y 0.
    auto placeOf = [](TextSystem<>& t, std::int64_t start, std::int64_t length) {
        LayoutManager& lm = *t.layoutManager;
        Place place;
        const Rect first = lm.lineFragmentRect(start);
        // Only y is shifted, so a paragraph far down compares equal to one at the top, while a
        // wrong x from alignment or indent still shows.
        place.fragment = first.offsetBy(0, -first.minY());
        place.used = lm.lineFragmentUsedRect(start).offsetBy(0, -first.minY());
        // Taken unshifted, so the comparison relies on this point not depending on how far down
        // the paragraph stands.
        place.location = lm.location(start);
        lm.enumerateLineFragments({start, std::max<std::int64_t>(length, 1)},
                                  [&](Rect, Rect, TextContainer*, Range, bool&) { ++place.lines; });
        return place;
    };
    TextSystem<> all(200);
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const Paragraph& p : paragraphs) {
        const std::int64_t start = all.storage->length();
        append(all, p);
        // The length includes the line break, so even an empty paragraph has 1. "plain" is {0, 10}
        // and "larger" {10, 10}; after eight paragraphs of 10, "empty" is {80, 1}.
        ranges.push_back({start, all.storage->length() - start});
    }
    // The whole text is laid out before any place is read, so later paragraphs are laid out with
    // the earlier ones already in the same system.
    all.layoutManager->ensureLayout();
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        // A new system for each paragraph, so no other paragraph precedes it. The same append()
        // builds both texts, which is why the length measured in the long text also fits here,
        // starting at 0.
        TextSystem<> alone(200);
        append(alone, paragraphs[i]);
        alone.layoutManager->ensureLayout();
        const Place expected = placeOf(alone, 0, ranges[i].second);
        const Place found = placeOf(all, ranges[i].first, ranges[i].second);
        EXPECT_EQ(found.fragment, expected.fragment) << paragraphs[i].name;
        EXPECT_EQ(found.used, expected.used) << paragraphs[i].name;
        EXPECT_EQ(found.location, expected.location) << paragraphs[i].name;
        EXPECT_EQ(found.lines, expected.lines) << paragraphs[i].name;
    }
}

struct GoldenCase {
    // Serves as test name suffix, golden file name and picture name. It must therefore be unique
    // and, as GoogleTest demands, made of letters, digits and underscores only.
    const char* name;
    std::function<void(TextSystem<>&)> build;
    const char* about; // the first line of its golden file, tests/fixtures/layout/<name>.golden
};

// Empty, as it only carries the parameter: GetParam() gives the test its GoldenCase.
class LayoutGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(LayoutGolden, DumpMatches) {
    TextSystem<> t(240);
    GetParam().build(t);
    // Taken before any picture is drawn, so the compared text is the same whether or not the
    // variable is set.
    std::string dump = t.layoutManager->dump();
    // Set QM_LAYOUT_PNG_DIR to look at the cases as pictures.
    if (const char* dir = std::getenv("QM_LAYOUT_PNG_DIR")) {
        std::string base = std::string(dir) + "/" + GetParam().name;
        // The case "rule" gives rule.png and rule-dark.png, both drawn from the one layout.
        writeLayoutPNG(*t.layoutManager, Appearance::light(), base + ".png");
        writeLayoutPNG(*t.layoutManager, Appearance::dark(), base + "-dark.png");
    }
    EXPECT_EQ(dump, testsupport::golden(std::string("layout/") + GetParam().name + ".golden",
                                        GetParam().about, dump));
}

// A new case needs a builder, an entry here and a golden file whose first line is the entry's
// description. The lambda at the end names the tests after their cases, such as
// Layouts/LayoutGolden.DumpMatches/rule, instead of numbering them.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutGolden,
    ::testing::Values(GoldenCase{"plainParagraphs", plainParagraphs,
                                 "Layout of three plain paragraphs: spacing before and after, line "
                                 "spacing, a wrapped first line, 240 points wide."},
                      GoldenCase{"hangingIndent", hangingIndent,
                                 "Layout of list-like paragraphs: right and left tab stops with a "
                                 "hanging indent for the wrapped line."},
                      GoldenCase{"nestedQuote", nestedQuote,
                                 "Layout of a quote nested in a quote: two bordered, padded text "
                                 "blocks, the inner one narrower."},
                      GoldenCase{"codePanel", codePanel,
                                 "Layout of a code panel: a padded text block with a background "
                                 "around three lines of monospaced text."},
                      GoldenCase{"rule", rule,
                                 "Layout of a rule: a text block holding a tiny non-breaking "
                                 "space, drawn as a bottom border between two lines."},
                      GoldenCase{"table3x3", table3x3,
                                 "Layout of a 3x3 table with collapsed borders: fixed cell widths, "
                                 "a note wrapping in its narrow cell."},
                      GoldenCase{"tallAttachment", tallAttachment,
                                 "Layout of a line with a 20x30 attachment standing on the "
                                 "baseline, then a plain line."},
                      GoldenCase{"emptyLastLine", emptyLastLine,
                                 "Layout of a text ending in a line break: one line and the extra "
                                 "line fragment after it."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace platform
