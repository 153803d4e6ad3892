/*
 * Checks a text buffer that keeps a gap at the last edit by running it beside a plain
 * std::u16string given the same edits. Edits go through replace or append, and at, substring,
 * contiguous and paragraphRangeFor then read around the gap. Calling flat closes the gap, so the
 * tests look at gapStart and isFlat around that call. The last test reaches the buffer through
 * MutableAttributedString and takes its expected answers from paragraphRange on the contiguous
 * text.
 */
#include "platform/foundation/TextLines.hpp"
#include "platform/text/MutableAttributedString.hpp"
#include "platform/text/TextBuffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace platform;

namespace {

// Long enough that edits in the middle open a gap instead of editing in place.
std::u16string numberedText(std::size_t units) {
    // The unit at index i is 'a' + i % 26, so text displaced by an edit shows up as wrong letters
    // unless the displacement is a multiple of 26.
    std::u16string text;
    for (std::size_t i = 0; text.size() < units; ++i)
        text.push_back(char16_t(u'a' + i % 26));
    return text;
}

// The length is compared first so that the indexes below are valid in both texts. Since 97 and 26
// share no factor, the sampled positions run through the whole alphabet. A failed ASSERT leaves
// this helper, not the test that called it.
void expectSameText(const TextBuffer& buffer, const std::u16string& model, int step) {
    ASSERT_EQ(buffer.length(), std::int64_t(model.size())) << step;
    for (std::size_t i = 0; i < model.size(); i += 97)
        ASSERT_EQ(buffer.at(std::int64_t(i)), model[i]) << "step " << step << " at " << i;
    ASSERT_EQ(buffer.substring(Range(0, buffer.length())), model) << step;
}

} // namespace

// Edits at random places (near the last one, as typing does, and far away) against a plain
// string; reads between them must never see the gap.
TEST(TextBuffer, RandomEditsAgreeWithAPlainString) {
    // The fixed seed makes a failing step come back on the next run with the same library.
    std::mt19937 random(7);
    // Both ends are included, so pick(length) can return the end of the text, where a replacement
    // is an append.
    auto pick = [&](std::int64_t n) {
        return std::uniform_int_distribution<std::int64_t>(0, n)(random);
    };
    std::u16string model = numberedText(20000);
    TextBuffer buffer(model);
    std::int64_t place = 10000;
    for (int step = 0; step < 2000; ++step) {
        const auto length = std::int64_t(model.size());
        // One step in four jumps anywhere; the others move by -4 to +4 from the last place. The
        // clamp keeps the place within the text, end included.
        place =
            pick(3) == 0 ? pick(length) : std::clamp<std::int64_t>(place + pick(8) - 4, 0, length);
        // About one step in four removes up to 5 units. The minimum stops the range at the end:
        // with 2 units left, a draw of 5 removes 2.
        const std::int64_t removed = std::min(pick(3) == 0 ? pick(5) : 0, length - place);
        // Every 50th step may insert up to 3000 units, so that the gap has to cope with more than
        // small typing edits.
        const std::u16string inserted(std::size_t(pick(step % 50 == 0 ? 3000 : 3)),
                                      char16_t(u'A' + step % 26));
        buffer.replace(Range(place, removed), inserted);
        model.replace(std::size_t(place), std::size_t(removed), inserted);
        // The place follows the inserted text like a caret, so a nearby next edit lands close to
        // where this one ended.
        place += std::int64_t(inserted.size());
        if (step % 100 == 0) {
            expectSameText(buffer, model, step);
            // The location is drawn first because it limits the length; the range can be empty but
            // cannot pass the end.
            const Range part(pick(std::int64_t(model.size())), 0);
            const Range range(part.location, pick(std::int64_t(model.size()) - part.location));
            ASSERT_EQ(buffer.substring(range),
                      model.substr(std::size_t(range.location), std::size_t(range.length)));
        }
        // Runs at steps 250, 750, 1250 and 1750, so the edits that follow begin with the gap
        // closed.
        if (step % 500 == 250) {
            ASSERT_EQ(buffer.flat(), model) << step;
        }
    }
    // Step -1 marks the final comparison in a failure message.
    expectSameText(buffer, model, -1);
    EXPECT_EQ(buffer.flat(), model);
    EXPECT_TRUE(buffer.isFlat());
}

TEST(TextBuffer, TypingKeepsTheGapAtTheCaretUntilTheWholeTextIsAskedFor) {
    TextBuffer buffer(numberedText(100000));
    // A copy, not a reference, since the edits below change the buffer's own text.
    const std::u16string before = buffer.flat();
    for (std::int64_t i = 0; i < 500; ++i)
        buffer.replace(Range(50000 + i, 0), u"x");
    EXPECT_FALSE(buffer.isFlat());
    // 500 single insertions starting at 50000 leave the gap at 50500. The backspace below removes
    // the unit just before it, moving the gap back by one and leaving 499 x's.
    EXPECT_EQ(buffer.gapStart(), 50500);
    buffer.replace(Range(50499, 1), u""); // a backspace
    EXPECT_EQ(buffer.gapStart(), 50499);
    const std::u16string& flat = buffer.flat();
    EXPECT_TRUE(buffer.isFlat());
    EXPECT_EQ(flat, before.substr(0, 50000) + std::u16string(499, u'x') + before.substr(50000));
}

TEST(TextBuffer, CopiesMovesAndSelfReplacementsKeepTheText) {
    TextBuffer buffer(numberedText(10000));
    buffer.replace(Range(5000, 10), u"gap here");
    // The call to replace returns a reference into a temporary, which is copied into the model
    // before the temporary ends.
    std::u16string model = numberedText(10000).replace(5000, 10, u"gap here");

    const TextBuffer copy = buffer; // copied across the gap
    EXPECT_EQ(copy.substring(Range(0, copy.length())), model);
    EXPECT_TRUE(copy == buffer);

    // A view into the buffer's own storage, inserted into itself.
    std::u16string_view own;
    // Units 100 to 149 lie well before the edit at 5000, so they form one piece and can be viewed
    // without copying.
    ASSERT_TRUE(buffer.contiguous(Range(100, 50), &own));
    // The expected text is copied out now because the replacement below shifts the storage that
    // the view points into.
    const std::u16string expectedPiece(own);
    buffer.replace(Range(0, 0), own);
    model.insert(0, expectedPiece);
    EXPECT_EQ(buffer.substring(Range(0, buffer.length())), model);

    std::u16string_view straddling;
    // Two units on either side of the gap are not adjacent in memory, so no single view can cover
    // them.
    EXPECT_FALSE(buffer.contiguous(Range(buffer.gapStart() - 2, 4), &straddling));

    TextBuffer moved = std::move(buffer);
    EXPECT_EQ(moved.flat(), model);
    EXPECT_EQ(buffer.length(), 0); // NOLINT(bugprone-use-after-move): the point of the test
    buffer.append(u"again");
    EXPECT_EQ(buffer.flat(), u"again");
}

// paragraphRangeFor reads around the gap exactly as paragraphRange reads a contiguous text,
// with every kind of terminator and a CR LF pair cut by the gap.
TEST(TextBuffer, ParagraphRangesAcrossTheGapMatchTheContiguousAnswer) {
    std::u16string text;
    const std::u16string pieces[] = {u"one\n",      u"two\r\n", u"three\r",
                                     u"four\u2029", u"\n",      u"five\u2028still five\n",
                                     u"\r\n",       u"end"};
    // One pass adds 42 units, so the text ends at 6006. "end" has no terminator and therefore runs
    // into the next pass's "one".
    while (text.size() < 6000)
        for (const auto& piece : pieces)
            text += piece;
    for (std::int64_t gapAt : {std::int64_t(0), std::int64_t(3000), std::int64_t(text.size())}) {
        // Put the gap at gapAt by an edit that changes nothing.
        MutableAttributedString storage(text);
        storage.replaceCharacters(Range(gapAt, 0), u"#");
        storage.replaceCharacters(Range(gapAt, 1), u"");
        // The window reaches up to 40 units to either side of the gap, nearly a whole pass of the
        // pieces. Near the end, a range such as 6005+12 runs past the text, and both functions
        // must still agree.
        for (std::int64_t at = std::max<std::int64_t>(gapAt - 40, 0);
             at < std::min<std::int64_t>(gapAt + 40, std::int64_t(text.size())); ++at)
            for (std::int64_t length : {0, 1, 3, 12}) {
                const Range range(at, length);
                ASSERT_EQ(storage.paragraphRangeFor(range), paragraphRange(text, range))
                    << "gap " << gapAt << " range " << at << "+" << length;
            }
        // Locations before the start and beyond the end must give the same answer as the
        // contiguous function gives.
        EXPECT_EQ(storage.paragraphRangeFor(Range(-5, 2)), paragraphRange(text, Range(-5, 2)));
        EXPECT_EQ(storage.paragraphRangeFor(Range(std::int64_t(text.size()) + 9, 3)),
                  paragraphRange(text, Range(std::int64_t(text.size()) + 9, 3)));
    }
}
