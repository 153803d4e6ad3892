/*
 * Edits text that a layout manager already holds and requires the same layout as one given the
 * final text from scratch. The two are compared as dumps, both at a width of 300. In the earlier
 * tests a counter of typeset paragraphs, read before and after the edit, shows that unchanged
 * paragraphs were not done again. The last three vary the state instead: partly laid out, edited
 * repeatedly, or replaced whole.
 */
#include "LayoutTestSupport.hpp"

#include "platform/text/TextBlock.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using testing::TextSystem;

// Forty paragraphs of varying length, the middle ten inside a quote block.
void buildText(TextSystem<>& t) {
    auto quote = std::make_shared<TextBlock>();
    quote->setWidth(12, TextBlockValueType::absolute, TextBlockLayer::padding, TextBlockEdge::minX);
    quote->setWidth(6, TextBlockValueType::absolute, TextBlockLayer::margin, TextBlockEdge::minY);
    auto quoted = std::make_shared<MutableParagraphStyle>();
    quoted->setTextBlocks({quote});
    auto plain = std::make_shared<MutableParagraphStyle>();
    plain->setParagraphSpacing(4);
    // Paragraph i repeats the phrase i % 7 times, so lengths run from one short sentence to six
    // phrases. The final newline leaves an empty paragraph 40 at the end of the text, which the
    // appendAtEnd case uses.
    for (int i = 0; i < 40; ++i) {
        std::u16string text = u"Paragraph " + std::u16string(1, char16_t(u'A' + i % 26)) + u" ";
        for (int k = 0; k < i % 7; ++k)
            text += u"with some more words to wrap ";
        text += u"end.\n";
        t.append(text, i >= 15 && i < 25 ? quoted : plain);
    }
}

// The same text laid out from scratch.
std::string freshDump(const TextStorage& storage, double width) {
    TextSystem<> fresh(width);
    fresh.storage->setAttributedString(storage);
    return fresh.layoutManager->dump();
}

struct EditCase {
    const char* name;
    std::int64_t paragraph; // where the edit starts: this paragraph's start + offset
    std::int64_t offset;
    std::int64_t length; // -1: to the end of the text
    std::u16string replacement;
    std::uint64_t typeset; // paragraphs typeset again
};

class IncrementalLayout : public ::testing::TestWithParam<EditCase> {};

// Paragraphs count from 0, each starting one past the newline before it. The text must hold at
// least that many newlines.
std::int64_t paragraphStart(const std::u16string& text, std::int64_t paragraph) {
    std::int64_t index = 0;
    for (std::int64_t p = 0; p < paragraph; ++p)
        index = std::int64_t(text.find(u'\n', std::size_t(index))) + 1;
    return index;
}

TEST_P(IncrementalLayout, RetypesetsOnlyEditedParagraphsAndAgreesWithFreshLayout) {
    const EditCase& edit = GetParam();
    TextSystem<> t(300);
    buildText(t);
    t.layoutManager->dump();
    std::uint64_t before = t.layoutManager->paragraphsTypeset();
    // The offset may be negative: paragraph 13 with -1 is the newline that ends paragraph 12, so
    // deleting one character there joins the two.
    std::int64_t at = paragraphStart(t.storage->string(), edit.paragraph) + edit.offset;
    std::int64_t length = edit.length < 0 ? t.storage->length() - at : edit.length;
    t.storage->replaceCharacters({at, length}, edit.replacement);
    // Dumped before the counter is read, so that typesetting put off until the layout is asked for
    // is counted too.
    std::string dump = t.layoutManager->dump();
    EXPECT_EQ(t.layoutManager->paragraphsTypeset() - before, edit.typeset);
    EXPECT_EQ(dump, freshDump(*t.storage, 300));
}

// A split leaves two changed paragraphs and a join leaves one, while an emptied text has none to
// typeset.
INSTANTIATE_TEST_SUITE_P(Edits, IncrementalLayout,
                         ::testing::Values(EditCase{"insertInMiddle", 8, 12, 0, u"x", 1},
                                           EditCase{"insertWrapsToNewLine", 6, 3, 0,
                                                    u"longer words here", 1},
                                           EditCase{"deleteCharacter", 10, 2, 1, u"", 1},
                                           EditCase{"splitParagraph", 12, 5, 0, u"\n", 2},
                                           EditCase{"joinParagraphs", 13, -1, 1, u"", 1},
                                           EditCase{"insertInQuote", 18, 4, 0, u"quoted ", 1},
                                           EditCase{"insertAtTextStart", 0, 0, 0, u"Start ", 1},
                                           EditCase{"appendAtEnd", 40, 0, 0, u"tail", 1},
                                           EditCase{"deleteEverything", 0, 0, -1, u"", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IncrementalLayout, AttributeChangeRetypesetsTheParagraph) {
    TextSystem<> t(300);
    buildText(t);
    t.layoutManager->dump();
    std::uint64_t before = t.layoutManager->paragraphsTypeset();
    std::int64_t at = paragraphStart(t.storage->string(), 5);
    t.storage->addAttribute(AttributeName::font, testing::dejaVu(20), {at, 4});
    std::string dump = t.layoutManager->dump();
    EXPECT_EQ(t.layoutManager->paragraphsTypeset() - before, 1u);
    EXPECT_EQ(dump, freshDump(*t.storage, 300));
}

TEST(IncrementalLayout, EditsOfAPartlyLaidOutTextAgreeWithFreshLayout) {
    TextSystem<> t(300);
    buildText(t);
    t.layoutManager->ensureLayoutForCharacterRange({0, 200});
    std::int64_t unlaid = t.layoutManager->firstUnlaidCharacterIndex();
    EXPECT_GE(unlaid, 200);
    EXPECT_LT(unlaid, t.storage->length());
    t.storage->replaceCharacters({unlaid + 20, 0}, u"beyond ");
    // Made second because it shortens the text: done first, it would shift the index computed
    // above. It turns "A e" of the first paragraph into a newline, a split inside the part already
    // laid out.
    t.storage->replaceCharacters({10, 3}, u"\n");
    EXPECT_EQ(t.layoutManager->dump(), freshDump(*t.storage, 300));
}

TEST(IncrementalLayout, ManyEditsInDifferentPlacesAgreeWithFreshLayout) {
    TextSystem<> t(300);
    buildText(t);
    t.layoutManager->dump();
    std::int64_t positions[] = {900, 40, 2500, 1200, 41, 3000, 5};
    for (std::int64_t at : positions) {
        t.storage->replaceCharacters({at, 1}, u"ab");
        // A query between edits, so that the layout is used after each one and not just at the
        // final dump. The clamp keeps the index on a character.
        t.layoutManager->lineFragmentRect(std::min<std::int64_t>(at + 30, t.storage->length() - 1));
    }
    EXPECT_EQ(t.layoutManager->dump(), freshDump(*t.storage, 300));
}

TEST(IncrementalLayout, ReplacingTheWholeTextLaysItOutLazily) {
    TextSystem<> t(300);
    std::u16string text;
    for (int i = 0; i < 4000; ++i)
        text += u"Some paragraph text that is long enough to wrap at this width, maybe.\n";
    t.append(text);
    t.layoutManager->dump();
    t.storage->replaceCharacters({0, t.storage->length()}, text + text);
    t.layoutManager->lineFragmentRect(10);
    // Asking for a line near the start must not cost the layout of all 8000 paragraphs; a quarter
    // of the text is a loose limit.
    EXPECT_LT(t.layoutManager->firstUnlaidCharacterIndex(), t.storage->length() / 4);
    EXPECT_EQ(t.layoutManager->dump(), freshDump(*t.storage, 300));
}

} // namespace
} // namespace platform
