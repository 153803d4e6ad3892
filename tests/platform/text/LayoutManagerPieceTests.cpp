// Very long paragraphs are laid out a piece of lines at a time. The pieces must give the lines,
// the pixels and the hit-testing of the paragraph laid out whole, and edits inside a long
// paragraph must agree with a fresh layout while typesetting only the pieces around them.

#include "LayoutTestSupport.hpp"

#include "platform/graphics/Color.hpp"
#include "platform/text/TextBlock.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

using testing::TextSystem;

constexpr double width = 260;

std::u16string repeated(std::u16string_view unit, std::size_t units) {
    std::u16string text;
    while (text.size() < units)
        text += unit;
    text.resize(units);
    return text;
}

std::shared_ptr<MutableParagraphStyle> newStyle() {
    return std::make_shared<MutableParagraphStyle>();
}

struct PieceCase {
    const char* name;
    std::function<void(TextSystem<>&)> build;
};

void words(TextSystem<>& t) {
    t.append(u"Before.\n");
    t.append(repeated(u"ordinary words make a paragraph of plain text ", 3000) + u"\nAfter.\n");
}

// Emphasis in another face and size, coloured and underlined runs.
void styledRuns(TextSystem<>& t) {
    const AttributeDictionary bold{{AttributeName::font, testing::dejaVu(15)},
                                   {AttributeName::foregroundColor, Color::rgb(0.1, 0.3, 0.9)},
                                   {AttributeName::underlineStyle, std::int64_t(1)}};
    for (int i = 0; i < 120; ++i) {
        t.append(u"word ");
        t.append(u"em", nullptr, bold);
        t.append(u" more text ");
    }
    t.append(u"\n");
}

// No space at all: the lines break between letters.
void unbroken(TextSystem<>& t) { t.append(repeated(u"x", 2500) + u"\n"); }

// Short words, then one word longer than a line, then short words again.
void longWordAcrossACut(TextSystem<>& t) {
    t.append(repeated(u"ab cd ", 290) + repeated(u"w", 700) + u" " + repeated(u"ef gh ", 300) +
             u"\n");
}

void indents(TextSystem<>& t) {
    auto first = newStyle();
    first->setFirstLineHeadIndent(30);
    first->setHeadIndent(8);
    auto hanging = newStyle();
    hanging->setFirstLineHeadIndent(0);
    hanging->setHeadIndent(24);
    hanging->setTabStops({TextTab{TextTabAlignment::left, 40}});
    t.append(repeated(u"indented first line then more words ", 2500) + u"\n", first);
    t.append(repeated(u"hanging\tindent with tabs ", 2500) + u"\n", hanging);
}

void alignmentAndSpacing(TextSystem<>& t) {
    auto justified = newStyle();
    justified->setAlignment(TextAlignment::justified);
    justified->setParagraphSpacingBefore(7);
    justified->setParagraphSpacing(11);
    auto centred = newStyle();
    centred->setAlignment(TextAlignment::center);
    centred->setLineSpacing(3);
    t.append(repeated(u"justified words of unequal lengths here ", 2500) + u"\r\n", justified);
    t.append(repeated(u"centred words go on ", 2500) + u"\n", centred);
}

// A long paragraph inside a quote, between two short ones in it.
void inABlock(TextSystem<>& t) {
    auto quote = std::make_shared<TextBlock>();
    quote->setWidth(12, TextBlockValueType::absolute, TextBlockLayer::padding);
    quote->setBackgroundColor(Color::rgb(0.98, 0.93, 0.6));
    auto quoted = newStyle();
    quoted->setTextBlocks({quote});
    t.append(u"Quoted start.\n", quoted);
    t.append(repeated(u"a quoted paragraph of some length ", 2500) + u"\n", quoted);
    t.append(u"Quoted end.\nOutside.\n");
}

// Right-to-left words inside a left-to-right paragraph, some at the start of later lines, and
// a paragraph that begins right to left.
void directions(TextSystem<>& t) {
    t.append(
        repeated(u"left words \u05E2\u05D1\u05E8\u05D9\u05EA \u05DE\u05D9\u05DC\u05D4 ", 2500) +
        u"\n");
    t.append(repeated(u"\u05E2\u05D1\u05E8\u05D9\u05EA first then latin ", 2500) + u"\n");
}

// Characters outside the basic plane (surrogate pairs) all over the paragraph.
void surrogates(TextSystem<>& t) { t.append(repeated(u"\U0001D400\U0001D401 z ", 2500) + u"\n"); }

const PieceCase pieceCases[] = {
    {"words", words},           {"styledRuns", styledRuns},
    {"unbroken", unbroken},     {"longWordAcrossACut", longWordAcrossACut},
    {"indents", indents},       {"alignmentAndSpacing", alignmentAndSpacing},
    {"inABlock", inABlock},     {"directions", directions},
    {"surrogates", surrogates},
};

// The pixels of a rectangle of the container, drawn as a view draws it.
std::vector<unsigned char> pixels(LayoutManager& lm, Rect rect) {
    const int w = int(rect.width());
    const int h = int(rect.height());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, -rect.minX(), -rect.minY());
    lm.setDrawingTarget({cr, Appearance::light()});
    const Range range = lm.glyphRangeForDrawing(rect);
    lm.drawBackground(range, {0, 0});
    lm.drawGlyphs(range, {0, 0});
    lm.setDrawingTarget({});
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> out(data,
                                   data + std::size_t(cairo_image_surface_get_stride(surface) * h));
    cairo_surface_destroy(surface);
    return out;
}

class LongParagraphPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(LongParagraphPieces, GiveTheLinesPixelsAndHitsOfTheWholeParagraph) {
    TextSystem<> whole(width);
    GetParam().build(whole);
    whole.layoutManager->setPieceLength(0);
    for (std::int64_t pieceLength : {300, 2000}) {
        SCOPED_TRACE(pieceLength);
        TextSystem<> pieces(width);
        GetParam().build(pieces);
        pieces.layoutManager->setPieceLength(pieceLength);
        ASSERT_EQ(pieces.layoutManager->dump(), whole.layoutManager->dump());
        const double height = pieces.layoutManager->usedRect().height();
        for (double y : {0.0, height / 3, height - 120}) {
            const Rect rect(0, std::max(0.0, y), width, 120);
            EXPECT_TRUE(pixels(*pieces.layoutManager, rect) == pixels(*whole.layoutManager, rect))
                << "pixels at y " << rect.minY();
            for (double x : {3.0, width / 2, width - 5}) {
                const Point point(x, rect.midY());
                EXPECT_EQ(pieces.layoutManager->glyphIndex(point),
                          whole.layoutManager->glyphIndex(point))
                    << "point " << x << ", " << point.y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongParagraphPieces, ::testing::ValuesIn(pieceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same text laid out whole, from scratch.
std::string wholeDump(const TextStorage& storage) {
    TextSystem<> fresh(width);
    fresh.layoutManager->setPieceLength(0);
    fresh.storage->setAttributedString(storage);
    return fresh.layoutManager->dump();
}

TEST(LongParagraphPieces, TheStartOfALongParagraphIsLaidOutWithoutTheRest) {
    TextSystem<> t(width);
    t.append(repeated(u"ordinary words make a paragraph of plain text ", 400000) + u"\n");
    t.layoutManager->ensureLayout(Rect(0, 0, width, 600));
    EXPECT_LT(t.layoutManager->firstUnlaidCharacterIndex(), 40000);
    EXPECT_LT(t.layoutManager->paragraphsTypeset(), 10u);
}

struct PieceEdit {
    const char* name;
    std::int64_t at; // from the paragraph's start
    std::int64_t length;
    std::u16string replacement;
};

class LongParagraphEdits : public ::testing::TestWithParam<PieceEdit> {};

// Whatever was laid out of the paragraph, an edit anywhere in it agrees with a fresh layout,
// and typesets only a few pieces.
TEST_P(LongParagraphEdits, AgreeWithAFreshLayoutAndTypesetAFewPieces) {
    const PieceEdit& edit = GetParam();
    for (bool laidOutWhole : {true, false}) {
        SCOPED_TRACE(laidOutWhole);
        TextSystem<> t(width);
        t.append(u"Before.\n");
        t.append(repeated(u"ordinary words make a paragraph of plain text ", 6000) + u"\nAfter.\n");
        t.layoutManager->setPieceLength(800);
        if (laidOutWhole)
            t.layoutManager->dump();
        else
            t.layoutManager->ensureLayoutForCharacterRange({0, 2000});
        const std::uint64_t before = t.layoutManager->paragraphsTypeset();
        t.storage->replaceCharacters({8 + edit.at, edit.length}, edit.replacement);
        t.layoutManager->ensureLayoutForCharacterRange({0, 2500});
        // The pieces around the edit and down to the part asked for, not the paragraph's 15.
        if (laidOutWhole)
            EXPECT_LE(t.layoutManager->paragraphsTypeset() - before, 8u);
        EXPECT_EQ(t.layoutManager->dump(), wholeDump(*t.storage));
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, LongParagraphEdits,
                         ::testing::Values(PieceEdit{"insertNearTheStart", 3, 0, u"longer "},
                                           PieceEdit{"joinTwoWordsInTheMiddle", 1214, 1, u""},
                                           PieceEdit{"insertLongWordInTheMiddle", 2100, 0,
                                                     u"extraordinarily "},
                                           PieceEdit{"deleteAcrossPieces", 1500, 1700, u""},
                                           PieceEdit{"splitTheParagraph", 1900, 0, u"\n"},
                                           PieceEdit{"typeAfterTheLaidPart", 2300, 0, u"x"},
                                           PieceEdit{"insertNearTheEnd", 5990, 0, u" tail words"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Shortening the first word of a line may let it join the line before, which may belong to
// the piece before, or be the last line laid out so far.
TEST(LongParagraphEdits, AShorterWordAtALineStartAgreesWithAFreshLayout) {
    const std::u16string paragraph =
        repeated(u"some words of varied length, extraordinarily long ones too ", 5000) + u"\n";
    TextSystem<> t(width);
    t.append(paragraph);
    t.layoutManager->setPieceLength(600);
    t.layoutManager->dump();
    const auto lineStart = [&](std::size_t line) {
        std::vector<std::int64_t> starts;
        t.layoutManager->enumerateLineFragments({0, 2400},
                                                [&](Rect, Rect, TextContainer*, Range glyphs,
                                                    bool&) { starts.push_back(glyphs.location); });
        return line < starts.size() ? starts[line] : -1;
    };
    for (std::size_t line = 1; lineStart(line) >= 0; ++line) {
        const std::int64_t start = lineStart(line);
        const std::u16string text = t.storage->string();
        const std::int64_t word = std::int64_t(text.find(u' ', std::size_t(start))) - start;
        t.storage->replaceCharacters({start + 1, std::max<std::int64_t>(0, word - 1)}, u"");
        EXPECT_EQ(t.layoutManager->dump(), wholeDump(*t.storage)) << "shortened at " << start;
    }
    for (std::int64_t pieceLength : {600, 700, 800, 900, 1000}) {
        TextSystem<> partly(width);
        partly.append(paragraph);
        partly.layoutManager->setPieceLength(pieceLength);
        partly.layoutManager->ensureLayoutForCharacterRange({0, 1500});
        const std::int64_t laidEnd = partly.layoutManager->firstUnlaidCharacterIndex();
        partly.storage->replaceCharacters({laidEnd + 1, 4000}, u"");
        EXPECT_EQ(partly.layoutManager->dump(), wholeDump(*partly.storage))
            << "shortened past " << laidEnd;
    }
}

} // namespace
} // namespace platform
