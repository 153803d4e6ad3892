// Layout started far from the laid-out text: a query near the end of a long text lays out only
// near its target and holds the rest at an estimated height. Whatever order the text is laid
// out in, once all of it is, the layout is the one laid out from the top.

#include "LayoutTestSupport.hpp"

#include "platform/foundation/Unicode.hpp"
#include "platform/text/TextBlock.hpp"
#include "platform/text/TextTable.hpp"
#include "platform/text/TextTableBlock.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <functional>
#include <string>

namespace platform {
namespace {

using testing::TextSystem;

// About 420 000 UTF-16 units: far more than a query lays out before it jumps. Paragraphs of
// varying length, quotes of three paragraphs and two-cell table rows among them, so that clean
// boundaries are rarer than paragraph starts, and a few paragraphs laid out in pieces.
void buildLongText(TextSystem<>& t) {
    auto quote = std::make_shared<TextBlock>();
    quote->setWidth(12, TextBlockValueType::absolute, TextBlockLayer::padding, TextBlockEdge::minX);
    quote->setWidth(6, TextBlockValueType::absolute, TextBlockLayer::margin, TextBlockEdge::minY);
    quote->setWidth(5, TextBlockValueType::absolute, TextBlockLayer::margin, TextBlockEdge::maxY);
    auto quoted = std::make_shared<MutableParagraphStyle>();
    quoted->setTextBlocks({quote});
    auto plain = std::make_shared<MutableParagraphStyle>();
    plain->setParagraphSpacing(4);
    auto table = std::make_shared<TextTable>();
    table->setNumberOfColumns(2);
    for (int i = 0; i < 1500; ++i) {
        std::u16string text = u"Paragraph " + utf16FromUTF8(std::to_string(i)) + u" ";
        for (int k = 0; k < i % 9; ++k)
            text += u"with some more words to wrap ";
        t.append(text + u"end.\n", plain);
        // Now and then a paragraph long enough to be laid out in pieces.
        if (i % 250 == 125 || i == 1497) {
            std::u16string words;
            while (words.size() < 9000)
                words +=
                    u"long paragraph words " + utf16FromUTF8(std::to_string(words.size())) + u" ";
            t.append(words + u"end.\n", plain);
        }
        if (i % 2 == 1)
            for (int q = 0; q < 3; ++q)
                t.append(u"A quoted line that is long enough to wrap once in the block.\n", quoted);
        if (i % 3 == 2)
            for (int column = 0; column < 2; ++column) {
                auto cell = std::make_shared<TextTableBlock>(table, i, 1, column, 1);
                cell->setContentWidth(120, TextBlockValueType::absolute);
                cell->setWidth(4, TextBlockValueType::absolute, TextBlockLayer::padding);
                auto style = std::make_shared<MutableParagraphStyle>();
                style->setTextBlocks({cell});
                t.append(column == 0 ? u"Cell\n" : u"A cell long enough to wrap in it.\n", style);
            }
    }
}

// The same text laid out from scratch, from the top.
std::string freshDump(const TextStorage& storage, double width) {
    TextSystem<> fresh(width);
    fresh.storage->setAttributedString(storage);
    return fresh.layoutManager->dump();
}

// Lets the idle slices lay out everything still estimated.
void runIdleToEnd(TextSystem<>& t) {
    t.layoutManager->setBackgroundLayoutEnabled(true);
    for (int i = 0; i < 100000 && t.layoutManager->estimatedTextBottom() >= 0; ++i)
        g_main_context_iteration(nullptr, FALSE);
    t.layoutManager->setBackgroundLayoutEnabled(false);
}

struct OrderCase {
    const char* name;
    // The first queries, far from the top; they must leave estimates.
    std::function<void(TextSystem<>&)> jump;
    bool idle; // the idle slices lay out the rest (else dump() does, at once)
};

class LayoutAnywhere : public ::testing::TestWithParam<OrderCase> {};

TEST_P(LayoutAnywhere, EndsAsTheLayoutFromTheTop) {
    TextSystem<> t(300);
    buildLongText(t);
    LayoutManager& lm = *t.layoutManager;
    const std::int64_t length = t.storage->length();
    ASSERT_GT(length, 300000);

    TextSystem<> whole(300);
    whole.storage->setAttributedString(*t.storage);
    const std::string expected = whole.layoutManager->dump();

    GetParam().jump(t);
    ASSERT_GE(lm.estimatedTextBottom(), 0) << "nothing was estimated";
    // Only near the targets: a small part of the paragraphs.
    EXPECT_LT(lm.paragraphsTypeset(), whole.layoutManager->paragraphsTypeset() / 4);
    // The part laid out at the end stands as in the whole layout, only moved as a piece.
    LayoutManager& reference = *whole.layoutManager;
    const double offset =
        lm.lineFragmentRect(length - 1).minY() - reference.lineFragmentRect(length - 1).minY();
    for (std::int64_t back : {1, 200, 1500, 4000}) {
        const std::int64_t index = length - back;
        const Rect laid = lm.lineFragmentRect(index);
        EXPECT_EQ(laid.offsetBy(0, -offset), reference.lineFragmentRect(index)) << back;
        EXPECT_EQ(lm.location(index), reference.location(index)) << back;
        // A click inside the glyph finds it, as in the whole layout.
        const Point at = lm.location(index);
        const Point inside{laid.minX() + at.x + 1, laid.minY() + at.y - 3};
        EXPECT_EQ(lm.glyphIndex(inside), reference.glyphIndex(Point(inside.x, inside.y - offset)))
            << back;
    }
    if (GetParam().idle) {
        runIdleToEnd(t);
        EXPECT_EQ(lm.estimatedTextBottom(), -1);
    }
    EXPECT_EQ(lm.dump(), expected);
    EXPECT_EQ(lm.estimatedTextBottom(), -1);
    EXPECT_EQ(lm.usedRect(), reference.usedRect());
}

const OrderCase orderCases[] = {
    {"endFirst",
     [](TextSystem<>& t) { t.layoutManager->lineFragmentRect(t.storage->length() - 1); }, false},
    {"endFirstThenIdle",
     [](TextSystem<>& t) { t.layoutManager->lineFragmentRect(t.storage->length() - 1); }, true},
    {"extraFragmentFirstThenIdle",
     [](TextSystem<>& t) { t.layoutManager->extraLineFragmentRect(); }, true},
    {"farThenEnd",
     [](TextSystem<>& t) {
         t.layoutManager->boundingRect({t.storage->length() * 17 / 20, 40});
         t.layoutManager->lineFragmentRect(t.storage->length() - 1);
     },
     false},
    {"farThenEndThenIdle",
     [](TextSystem<>& t) {
         t.layoutManager->boundingRect({t.storage->length() * 17 / 20, 40});
         t.layoutManager->lineFragmentRect(t.storage->length() - 1);
     },
     true},
    {"endThenHeightsInsideEstimatesThenIdle",
     [](TextSystem<>& t) {
         LayoutManager& lm = *t.layoutManager;
         lm.lineFragmentRect(t.storage->length() - 1);
         // Drawing rectangles inside the estimated part lay out what they show.
         const double bottom = lm.estimatedTextBottom();
         for (double y : {bottom * 0.3, bottom * 0.6, bottom * 0.31})
             EXPECT_FALSE(lm.glyphRangeForDrawing(Rect(0, y, 300, 400)).empty());
     },
     true},
    {"farDownByHeightThenIdle",
     [](TextSystem<>& t) {
         // A view scrolled far down whose layout was dropped draws what it shows.
         EXPECT_FALSE(t.layoutManager->glyphRangeForDrawing(Rect(0, 75000, 300, 400)).empty());
         t.layoutManager->lineFragmentRect(t.storage->length() - 1);
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Orders, LayoutAnywhere, ::testing::ValuesIn(orderCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EditCase {
    const char* name;
    double at; // where the edit starts, as a fraction of the text's length
    std::int64_t length;
    std::u16string replacement;
    bool quote; // instead: the paragraph at `at` is put in a quote block
};

class EditsBesideEstimates : public ::testing::TestWithParam<EditCase> {};

// An edit in the laid-out part, inside an estimate, or across their boundary, made while the
// estimates stand: the layout, once complete, is that of the edited text from the top.
TEST_P(EditsBesideEstimates, LeaveTheLayoutOfTheEditedText) {
    const EditCase& edit = GetParam();
    TextSystem<> t(300);
    buildLongText(t);
    LayoutManager& lm = *t.layoutManager;
    lm.lineFragmentRect(t.storage->length() - 1);
    ASSERT_GE(lm.estimatedTextBottom(), 0);
    const auto at = std::int64_t(double(t.storage->length()) * edit.at);
    if (edit.quote) {
        auto quote = std::make_shared<TextBlock>();
        quote->setWidth(9, TextBlockValueType::absolute, TextBlockLayer::padding);
        auto quoted = std::make_shared<MutableParagraphStyle>();
        quoted->setTextBlocks({quote});
        const std::u16string& text = t.storage->string();
        const auto start = std::int64_t(text.rfind(u'\n', std::size_t(at)) + 1);
        const auto end = std::int64_t(text.find(u'\n', std::size_t(at)) + 1);
        t.storage->addAttribute(AttributeName::paragraphStyle,
                                std::shared_ptr<const ParagraphStyle>(quoted),
                                Range(start, end - start));
    } else {
        t.storage->replaceCharacters(Range(at, edit.length), edit.replacement);
    }
    // Queries near the end again, then everything.
    lm.lineFragmentRect(t.storage->length() - 1);
    lm.glyphRangeForDrawing(
        Rect(0, lm.lineFragmentRect(t.storage->length() - 1).minY() - 200, 300, 300));
    EXPECT_EQ(lm.dump(), freshDump(*t.storage, 300));
}

const EditCase editCases[] = {
    {"typingNearTheEnd", 0.995, 0, u"typed ", false},
    {"newParagraphNearTheEnd", 0.995, 0, u"\n", false},
    {"typingInsideTheEstimate", 0.5, 0, u"typed words ", false},
    {"deletingInsideTheEstimate", 0.5, 900, u"", false},
    {"deletingAcrossTheEstimatesEnd", 0.94, 8000, u"", false},
    {"replacingAcrossTheEstimatesEnd", 0.94, 8000, u"new\ntext ", false},
    {"quotingAParagraphInsideTheEstimate", 0.5, 0, u"", true},
    {"quotingAParagraphNearTheEnd", 0.995, 0, u"", true},
    {"typingInTheLastLongParagraph", 0.992, 0, u"typed words ", false},
};

INSTANTIATE_TEST_SUITE_P(Edits, EditsBesideEstimates, ::testing::ValuesIn(editCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace platform
