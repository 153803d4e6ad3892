// The editor's styling of a long change in idle slices: the first screen styled with the
// analysis, the rest slice by slice, edits arriving in the middle of it, and in the end the very
// attributes a styling of the whole text in one step gives. Time runs on the manual clock; the
// slices are the run loop's idle work, run one turn at a time.

#include "core/editor/EditorStyler.hpp"
#include "core/editor/EditorTextView.hpp"
#include "core/layout/QuillmereLayoutManager.hpp"
#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/Window.hpp"
#include "support/Fixtures.hpp"

#include "EditorTestSupport.hpp"
#include <glib.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using platform::AttributedString;
using platform::Clock;
using platform::ManualClock;
using platform::Range;
using platform::RunLoop;
using platform::TextStorage;
using quillmere::EditorTextView;
using quillmere::Theme;

namespace {

// Real documents, from a page to a few hundred kilobytes.
const std::vector<std::string> documents = {
    "corpus/gfm-examples.txt", "corpus/gfm-extensions.txt", "render/showcase.md",
    "render/nesting.md",       "render/tables.md",          "editor/sample.md",
};

// Units styled in one slice here: small, so that even a page takes several.
constexpr std::int64_t sliceLength = 512;

// The first offset where two texts' attributes differ, or -1 when none does.
std::int64_t firstDifference(const AttributedString& a, const AttributedString& b) {
    if (a.string() != b.string())
        return 0;
    for (std::int64_t i = 0; i < a.length(); ++i)
        if (!(a.attributes(i) == b.attributes(i)))
            return i;
    return -1;
}

class EditorSlicedStylingTest : public quillmere::editortest::EditorStackTest {
protected:
    // The product's stack in a window, on a storage holding `text`, styled as a long text is
    // (base attributes now, the analysis on a worker after the delay) whatever its length.
    void open(std::u16string text) {
        openStack(std::move(text));
        view->setSynchronousStylingLimit(0);
        view->setStyleSliceLength(sliceLength);
        window->layoutIfNeeded();
        view->restyle();
    }

    // Lets the analysis of the latest edit come back and be applied, with no slice run: the
    // delay on the clock, then one turn of the loop at a time until the worker's result is in.
    void analyse() {
        do {
            const std::uint64_t returned = view->analysesReturned();
            clock->advance(EditorTextView::analysisDelay);
            ASSERT_TRUE(RunLoop::main().runUntil(
                [&] { return view->analysesReturned() > returned || !view->isAnalysisPending(); },
                30));
        } while (view->hasPendingEdit());
    }
    // One turn of the run loop: one slice, when one is owed and nothing else is ready.
    void runSlice() { g_main_context_iteration(nullptr, FALSE); }
    void runAllSlices() {
        for (int turn = 0; turn < 100000 && view->isStylingInProgress(); ++turn)
            runSlice();
    }
    void edit(Range range, std::u16string_view replacement) {
        storage->beginEditing();
        storage->replaceCharacters(range, replacement);
        storage->endEditing();
    }

    // What a styling of the whole current text in one step gives.
    AttributedString oneStep() const {
        quillmere::EditorStyler fresh(Theme::standard());
        return fresh.styled(storage->string());
    }
    std::int64_t owed() const { return view->stylingBacklog().length(); }
};

TEST_F(EditorSlicedStylingTest, FirstStylingInSlicesEqualsTheOneStepStyling) {
    for (const std::string& name : documents) {
        SCOPED_TRACE(name);
        open(testsupport::readFixtureText(name));
        analyse();
        const std::int64_t length = storage->length();
        int slices = 0;
        std::int64_t before = owed();
        if (length > 4 * sliceLength)
            EXPECT_GT(before, 0) << "the whole text was styled in one step";
        // A turn may run other work than a slice (a worker's result handed back).
        for (int turn = 0; turn < 100000 && view->isStylingInProgress(); ++turn) {
            runSlice();
            if (owed() < before)
                ++slices;
            before = owed();
        }
        if (length > 4 * sliceLength)
            EXPECT_GT(slices, 1);
        EXPECT_EQ(firstDifference(*storage, oneStep()), -1);
        TearDown();
        SetUp();
    }
}

// The layout after the first styling is the one a fresh layout of the styled text gives, and the
// text was typeset about once on the way: background layout waits for the styling instead of
// laying the text out with base attributes first.
TEST_F(EditorSlicedStylingTest, TheFirstStylingLeavesTheLayoutOfAFreshOneHavingLaidTheTextOutOnce) {
    for (const std::string& name : {documents[0], documents[2], documents[4]}) {
        SCOPED_TRACE(name);
        open(testsupport::readFixtureText(name));
        platform::LayoutManager& manager = *view->layoutManager();
        const std::uint64_t firstScreen = manager.paragraphsTypeset();
        analyse();
        runAllSlices();
        ASSERT_FALSE(view->isStylingInProgress());
        // Background layout goes on once the styling is done.
        for (int turn = 0; turn < 100000 && manager.firstUnlaidCharacterIndex() < storage->length();
             ++turn)
            runSlice();
        EXPECT_EQ(manager.firstUnlaidCharacterIndex(), storage->length());
        std::int64_t paragraphs = 1;
        for (std::int64_t i = 0; i < storage->length(); ++i)
            paragraphs += storage->characterAt(i) == u'\n' ? 1 : 0;
        // Only the first screen, laid out (at each width the window took) before the analysis
        // came back, is laid out again.
        EXPECT_LE(manager.paragraphsTypeset(), std::uint64_t(paragraphs) + 2 * firstScreen);
        const std::string laidOut = manager.dump();

        TextStorage copy(storage->attributedSubstring(Range{0, storage->length()}));
        auto fresh = std::make_shared<quillmere::QuillmereLayoutManager>();
        auto container = std::make_shared<platform::TextContainer>(view->textContainer()->size());
        container->setLineFragmentPadding(view->textContainer()->lineFragmentPadding());
        fresh->addTextContainer(container);
        copy.addLayoutManager(fresh);
        EXPECT_EQ(fresh->dump(), laidOut);
        TearDown();
        SetUp();
    }
}

TEST_F(EditorSlicedStylingTest, TheFirstScreenIsStyledWithTheAnalysis) {
    open(testsupport::readFixtureText("corpus/gfm-examples.txt"));
    analyse();
    const Range shown = view->layoutManager()->glyphRange(view->visibleRect());
    ASSERT_GT(shown.length, 0);
    ASSERT_TRUE(view->isStylingInProgress());
    for (const Range& owedRange : view->stylingBacklog().ranges())
        EXPECT_EQ(platform::intersectionRange(owedRange, shown).length, 0);
    const AttributedString expected = oneStep().attributedSubstring(shown);
    EXPECT_EQ(firstDifference(storage->attributedSubstring(shown), expected), -1);
}

TEST_F(EditorSlicedStylingTest, TheNextSliceStylesWhatWasScrolledIntoView) {
    open(testsupport::readFixtureText("corpus/gfm-examples.txt"));
    analyse();
    const std::int64_t middle = storage->length() / 2;
    view->scrollRangeToVisible(Range{middle, 0});
    window->layoutIfNeeded();
    const Range shown = view->layoutManager()->glyphRange(view->visibleRect());
    ASSERT_GT(shown.location, 0);
    const std::int64_t before = owed();
    for (int turn = 0; turn < 100 && owed() == before; ++turn)
        runSlice();
    for (const Range& owedRange : view->stylingBacklog().ranges())
        EXPECT_EQ(platform::intersectionRange(owedRange, shown).length, 0);
    EXPECT_EQ(
        firstDifference(storage->attributedSubstring(shown), oneStep().attributedSubstring(shown)),
        -1);
}

// Edits of every kind land in the styled part, in the owed part and at the end while slices are
// still owed, some while a worker parses (its result is then dropped); the slices pause while an
// edit waits for its analysis and go on after it.
TEST_F(EditorSlicedStylingTest, EditsDuringSlicedStylingEndAsTheOneStepStyling) {
    std::u16string pasted;
    for (int i = 0; i < 60; ++i)
        pasted += u"\n\nPasted *text* with `code` and a [link](#here).";
    const std::vector<std::u16string> insertions = {
        u"x", u"\n\n# A heading\n\n", u"```\n", u"*", pasted, u"\n- item\n  - nested\n", u"> ", u"",
    };
    for (const std::string& name : {documents[0], documents[1], documents[2]}) {
        SCOPED_TRACE(name);
        open(testsupport::readFixtureText(name));
        analyse();
        std::mt19937 random(7);
        for (int step = 0; step < 14; ++step) {
            for (int i = 0; i < 3; ++i)
                runSlice();
            const std::int64_t length = storage->length();
            const std::int64_t location = std::int64_t(random() % std::uint64_t(length + 1));
            const std::u16string& inserted = insertions[std::size_t(step) % insertions.size()];
            // The empty insertion deletes up to 3000 units.
            const std::int64_t removed =
                inserted.empty() ? std::min<std::int64_t>(3000, length - location) : 0;
            const std::int64_t owedBefore = owed();
            edit(Range{location, removed}, inserted);
            runSlice();
            // Paused: the owed stretches moved with the text, none was styled from stale tokens.
            EXPECT_GE(owed(), owedBefore - removed);
            if (step % 3 == 2) {
                // The worker takes the text with this edit, and another edit arrives meanwhile.
                clock->advance(EditorTextView::analysisDelay);
                edit(Range{location, 0}, u"y");
            }
            analyse();
            if (inserted == u"x") {
                // A keystroke's paragraph is styled with its analysis, slices owed or not.
                const Range paragraph = storage->paragraphRangeFor(Range{location, 1});
                EXPECT_EQ(firstDifference(storage->attributedSubstring(paragraph),
                                          oneStep().attributedSubstring(paragraph)),
                          -1);
            }
        }
        runAllSlices();
        EXPECT_FALSE(view->isStylingInProgress());
        EXPECT_EQ(firstDifference(*storage, oneStep()), -1);
        TearDown();
        SetUp();
    }
}

} // namespace
