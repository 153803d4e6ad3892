#include "LayoutTestSupport.hpp"

#include "platform/graphics/Color.hpp"
#include "platform/text/LayoutSnapshot.hpp"
#include "platform/text/TextAttachment.hpp"
#include "platform/text/TextTable.hpp"
#include "platform/text/TextTableBlock.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace platform {
namespace {

using testing::TextSystem;

std::shared_ptr<MutableParagraphStyle> newStyle() {
    return std::make_shared<MutableParagraphStyle>();
}

// An attachment cell of a fixed size standing on the baseline.
class BoxCell : public TextAttachmentCell {
public:
    explicit BoxCell(Size size) : size_(size) {}
    Size cellSize() const override { return size_; }
    void draw(cairo_t* cr, Rect frame, const Appearance&) const override {
        cairo_set_source_rgb(cr, 0.2, 0.5, 0.9);
        cairo_rectangle(cr, frame.x(), frame.y(), frame.width(), frame.height());
        cairo_fill(cr);
    }

private:
    Size size_;
};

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
    style->setTabStops({{TextTabAlignment::right, 20}, {TextTabAlignment::left, 30}});
    t.append(u"\t1.\tAn item whose text wraps under its own first word.\n", style);
    t.append(u"\t10.\tAnother.", style);
}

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
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            auto cell = std::make_shared<TextTableBlock>(table, row, 1, column, 1);
            cell->setContentWidth(column == 2 ? 90 : 60, TextBlockValueType::absolute);
            cell->setWidth(4, TextBlockValueType::absolute, TextBlockLayer::padding);
            cell->setWidth(1, TextBlockValueType::absolute, TextBlockLayer::border);
            cell->setBorderColor(Color::separator());
            auto style = newStyle();
            style->setTextBlocks({cell});
            t.append(std::u16string(cells[row][column]) + u"\n", style);
        }
    t.append(u"After.");
}

void tallAttachment(TextSystem<>& t) {
    auto attachment = std::make_shared<TextAttachment>(std::make_shared<BoxCell>(Size{20, 30}));
    t.append(u"Picture ");
    t.append(u"\uFFFC", nullptr, {{AttributeName::attachment, attachment}});
    t.append(u" inline.\nNext line.");
}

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
    ASSERT_GT(lines.size(), 20u);
    for (const auto& [rect, glyphs] : lines) {
        const Range found = lm.glyphRange(Rect(0, rect.midY() - 0.5, 400, 1), t.container.get());
        EXPECT_TRUE(found.location <= glyphs.location && glyphs.max() <= found.max())
            << "line at " << glyphs.location << " y " << rect.midY() << " found " << found.location
            << "+" << found.length;
    }
}

struct GoldenCase {
    const char* name;
    std::function<void(TextSystem<>&)> build;
    const char* expected;
};

class LayoutGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(LayoutGolden, DumpMatches) {
    TextSystem<> t(240);
    GetParam().build(t);
    std::string dump = t.layoutManager->dump();
    // Set QM_LAYOUT_PNG_DIR to look at the cases (and to take a new golden dump from there).
    if (const char* dir = std::getenv("QM_LAYOUT_PNG_DIR")) {
        std::string base = std::string(dir) + "/" + GetParam().name;
        writeLayoutPNG(*t.layoutManager, Appearance::light(), base + ".png");
        writeLayoutPNG(*t.layoutManager, Appearance::dark(), base + "-dark.png");
        if (FILE* file = std::fopen((base + ".txt").c_str(), "w")) {
            std::fputs(dump.c_str(), file);
            std::fclose(file);
        }
    }
    EXPECT_EQ(dump, GetParam().expected) << dump;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutGolden,
    ::testing::Values(
        GoldenCase{"plainParagraphs", plainParagraphs,
                   R"(line 0+38 base 14.14 (0.00 0.00 240.00 18.97) used (0.00 3.00 239.75 13.97)
line 38+16 base 11.14 (0.00 18.97 240.00 21.97) used (0.00 18.97 97.97 13.97)
line 54+8 base 14.14 (0.00 40.94 240.00 24.97) used (0.00 43.94 57.98 13.97)
line 62+23 base 11.14 (0.00 65.91 240.00 13.97) used (0.00 65.91 147.36 13.97)
)"},
        GoldenCase{"hangingIndent", hangingIndent,
                   R"(line 0+35 base 11.14 (0.00 0.00 240.00 13.97) used (0.00 0.00 235.19 13.97)
line 35+20 base 11.14 (0.00 13.97 240.00 13.97) used (0.00 13.97 147.26 13.97)
line 55+13 base 11.14 (0.00 27.94 240.00 13.97) used (0.00 27.94 90.50 13.97)
)"},
        GoldenCase{"nestedQuote", nestedQuote,
                   R"(line 0+8 base 11.14 (0.00 0.00 240.00 13.97) used (0.00 0.00 53.05 13.97)
block 8+79 layout (13.00 17.97 227.00 63.88) bounds (0.00 13.97 240.00 71.88)
line 8+13 base 11.14 (13.00 17.97 227.00 13.97) used (13.00 17.97 85.41 13.97)
block 21+52 layout (26.00 35.94 214.00 27.94) bounds (13.00 31.94 227.00 35.94)
line 21+32 base 11.14 (26.00 35.94 214.00 13.97) used (26.00 35.94 201.00 13.97)
line 53+20 base 11.14 (26.00 49.91 214.00 13.97) used (26.00 49.91 126.80 13.97)
line 73+14 base 11.14 (13.00 67.88 227.00 13.97) used (13.00 67.88 94.99 13.97)
line 87+6 base 11.14 (0.00 85.84 240.00 13.97) used (0.00 85.84 41.53 13.97)
)"},
        GoldenCase{"codePanel", codePanel,
                   R"(line 0+6 base 11.14 (0.00 0.00 240.00 13.97) used (0.00 0.00 44.76 13.97)
block 6+29 layout (8.00 27.97 224.00 38.41) bounds (0.00 13.97 240.00 66.41)
line 6+13 base 10.21 (8.00 27.97 224.00 12.80) used (8.00 27.97 89.48 12.80)
line 19+14 base 10.21 (8.00 40.77 224.00 12.80) used (8.00 40.77 96.10 12.80)
line 33+2 base 10.21 (8.00 53.58 224.00 12.80) used (8.00 53.58 16.62 12.80)
line 35+5 base 11.14 (0.00 80.38 240.00 13.97) used (0.00 80.38 45.38 13.97)
)"},
        GoldenCase{"rule", rule,
                   R"(line 0+7 base 11.14 (0.00 0.00 240.00 13.97) used (0.00 0.00 51.47 13.97)
block 7+2 layout (0.00 21.97 240.00 2.33) bounds (0.00 13.97 240.00 11.33)
line 7+2 base 1.86 (0.00 21.97 240.00 2.33) used (0.00 21.97 10.64 2.33)
line 9+6 base 11.14 (0.00 25.30 240.00 13.97) used (0.00 25.30 48.82 13.97)
)"},
        GoldenCase{"table3x3", table3x3,
                   R"(line 0+7 base 11.14 (0.00 0.00 240.00 13.97) used (0.00 0.00 45.07 13.97)
block 7+5 layout (5.00 18.97 60.00 13.97) bounds (0.00 13.97 70.00 23.97)
line 7+5 base 11.14 (5.00 18.97 60.00 13.97) used (5.00 18.97 35.40 13.97)
block 12+5 layout (74.00 18.97 60.00 13.97) bounds (69.00 13.97 70.00 23.97)
line 12+5 base 11.14 (74.00 18.97 60.00 13.97) used (74.00 18.97 26.43 13.97)
block 17+6 layout (143.00 18.97 90.00 13.97) bounds (138.00 13.97 100.00 23.97)
line 17+6 base 11.14 (143.00 18.97 90.00 13.97) used (143.00 18.97 34.66 13.97)
block 23+6 layout (5.00 41.94 60.00 13.97) bounds (0.00 36.94 70.00 65.88)
line 23+6 base 11.14 (5.00 41.94 60.00 13.97) used (5.00 41.94 33.26 13.97)
block 29+2 layout (74.00 41.94 60.00 13.97) bounds (69.00 36.94 70.00 65.88)
line 29+2 base 11.14 (74.00 41.94 60.00 13.97) used (74.00 41.94 7.35 13.97)
block 31+51 layout (143.00 41.94 90.00 55.88) bounds (138.00 36.94 100.00 65.88)
line 31+12 base 11.14 (143.00 41.94 90.00 13.97) used (143.00 41.94 68.77 13.97)
line 43+10 base 11.14 (143.00 55.91 90.00 13.97) used (143.00 55.91 61.02 13.97)
line 53+16 base 11.14 (143.00 69.88 90.00 13.97) used (143.00 69.88 87.16 13.97)
line 69+13 base 11.14 (143.00 83.84 90.00 13.97) used (143.00 83.84 69.79 13.97)
block 82+5 layout (5.00 106.81 60.00 13.97) bounds (0.00 101.81 70.00 23.97)
line 82+5 base 11.14 (5.00 106.81 60.00 13.97) used (5.00 106.81 27.06 13.97)
block 87+2 layout (74.00 106.81 60.00 13.97) bounds (69.00 101.81 70.00 23.97)
line 87+2 base 11.14 (74.00 106.81 60.00 13.97) used (74.00 106.81 7.62 13.97)
block 89+7 layout (143.00 106.81 90.00 13.97) bounds (138.00 101.81 100.00 23.97)
line 89+7 base 11.14 (143.00 106.81 90.00 13.97) used (143.00 106.81 36.02 13.97)
line 96+6 base 11.14 (0.00 125.78 240.00 13.97) used (0.00 125.78 41.53 13.97)
)"},
        GoldenCase{"tallAttachment", tallAttachment,
                   R"(line 0+18 base 30.00 (0.00 0.00 240.00 32.83) used (0.00 0.00 115.31 32.83)
line 18+10 base 11.14 (0.00 32.83 240.00 13.97) used (0.00 32.83 67.24 13.97)
)"},
        GoldenCase{"emptyLastLine", emptyLastLine,
                   R"(line 0+6 base 11.14 (0.00 0.00 240.00 13.97) used (0.00 0.00 38.82 13.97)
extra (0.00 13.97 240.00 13.97) used (0.00 13.97 10.00 13.97)
)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace platform
