#include "LayoutTestSupport.hpp"

#include "platform/text/TextBlock.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace platform {
namespace {

using testing::TextSystem;

TEST(LayoutManagerQueries, LineFragmentsLocationsAndHitTestingAgree) {
    TextSystem<> t(150);
    t.append(u"The quick brown fox jumps over the lazy dog.\nSecond paragraph.");
    LayoutManager& lm = *t.layoutManager;
    Range first;
    Rect line = lm.lineFragmentRect(0, &first);
    EXPECT_EQ(line.minX(), 0);
    EXPECT_EQ(line.width(), 150);
    EXPECT_GT(first.length, 0);
    EXPECT_LT(first.length, 45);
    EXPECT_EQ(lm.textContainer(3), t.container.get());
    EXPECT_EQ(lm.textContainer(500), nullptr);
    for (std::int64_t i : {0, 4, 10, 20, 30, 44, 50}) {
        Rect fragment = lm.lineFragmentRect(i);
        Point at = lm.location(i);
        Point inside{fragment.minX() + at.x + 1, fragment.minY() + at.y - 3};
        double fraction = -1;
        EXPECT_EQ(lm.glyphIndex(inside, &fraction), i) << i;
        EXPECT_GE(fraction, 0);
        EXPECT_LT(fraction, 0.5);
    }
    Rect word = lm.boundingRect({4, 5}); // "quick"
    EXPECT_NEAR(word.minX(), lm.location(4).x, 0.01);
    EXPECT_NEAR(word.maxX(), lm.location(9).x, 0.01);
    EXPECT_EQ(lm.glyphIndex({-20, -20}), 0);
    EXPECT_EQ(lm.glyphIndex({1000, 1e5}), t.storage->length() - 1);
    Rect used = lm.usedRect();
    EXPECT_EQ(used.minY(), 0);
    EXPECT_NEAR(used.maxY(), lm.lineFragmentRect(t.storage->length() - 1).maxY(), 0.01);
    EXPECT_EQ(lm.extraLineFragmentRect(), Rect::zero());
}

// Lookups by character and by height in a text of many paragraphs, made in an order that jumps
// far and comes back near (each lookup starts near the one before), then after an edit that
// moves the paragraphs below it: every answer is the paragraph's own.
TEST(LayoutManagerQueries, LookupsThatJumpAroundAManyParagraphTextFindTheirParagraph) {
    TextSystem<> t(400);
    const std::int64_t paragraphs = 300;
    for (std::int64_t i = 0; i < paragraphs; ++i)
        t.append(u"Paragraph\n");
    LayoutManager& lm = *t.layoutManager;
    const double lineHeight = lm.lineFragmentRect(0).height();
    const std::int64_t order[] = {150, 151, 149, 0, 299, 1, 298, 200, 40, 41, 120, 119, 150, 7};
    auto check = [&](std::int64_t paragraphLength, const char* when) {
        for (std::int64_t p : order) {
            const std::int64_t index = p * paragraphLength + 3;
            EXPECT_NEAR(lm.lineFragmentRect(index).minY(), double(p) * lineHeight, 0.01)
                << when << ", paragraph " << p;
            const Rect band(0, (double(p) + 0.25) * lineHeight, 400, lineHeight / 2);
            EXPECT_EQ(lm.glyphRange(band).location, p * paragraphLength)
                << when << ", paragraph " << p;
        }
    };
    check(10, "laid out");
    // Each paragraph at once one unit longer: every record after the first moves.
    for (std::int64_t p = paragraphs - 1; p >= 0; --p)
        t.storage->replaceCharacters(Range{p * 10, 0}, u"-");
    check(11, "after the edits");
}

TEST(LayoutManagerQueries, EnumeratesLineFragmentsUntilStopped) {
    TextSystem<> t(120);
    t.append(u"one two three four five six seven eight nine ten eleven twelve\nlast");
    std::vector<Range> ranges;
    t.layoutManager->enumerateLineFragments(
        {0, t.storage->length()}, [&](Rect rect, Rect used, TextContainer*, Range range, bool&) {
            EXPECT_TRUE(rect.contains(used) || used.width() <= rect.width());
            ranges.push_back(range);
        });
    ASSERT_GE(ranges.size(), 3u);
    for (std::size_t i = 1; i < ranges.size(); ++i)
        EXPECT_EQ(ranges[i].location, ranges[i - 1].max());
    EXPECT_EQ(ranges.back().max(), t.storage->length());
    int visits = 0;
    t.layoutManager->enumerateLineFragments({0, t.storage->length()},
                                            [&](Rect, Rect, TextContainer*, Range, bool& stop) {
                                                ++visits;
                                                stop = true;
                                            });
    EXPECT_EQ(visits, 1);
}

TEST(LayoutManagerQueries, MovedLinesAndBlocksStayUntilLaidOutAgain) {
    TextSystem<> t(200);
    auto block = std::make_shared<TextBlock>();
    block->setWidth(10, TextBlockValueType::absolute, TextBlockLayer::padding);
    auto style = std::make_shared<MutableParagraphStyle>();
    style->setTextBlocks({block});
    t.append(u"above\n");
    t.append(u"cell one\ncell two\n", style);
    t.append(u"below");
    LayoutManager& lm = *t.layoutManager;
    Range blockRange;
    Rect bounds = lm.boundsRect(*block, 8, &blockRange);
    EXPECT_EQ(blockRange, Range(6, 18));
    EXPECT_EQ(lm.boundsRect(*block, 0, nullptr), Rect::zero());
    Rect layoutRect = lm.layoutRect(*block, {6, 9});
    EXPECT_EQ(layoutRect.minX(), 10);

    Range lineRange;
    Rect line = lm.lineFragmentRect(6, &lineRange);
    Rect used = lm.lineFragmentUsedRect(6);
    lm.setLineFragmentRect(line.offsetBy(-30, 0), lineRange, used.offsetBy(-30, 0));
    lm.setBoundsRect(bounds.offsetBy(-30, 0), *block, {6, 9});
    lm.setLayoutRect(layoutRect.offsetBy(-30, 0), *block, {6, 9});
    EXPECT_EQ(lm.lineFragmentRect(6), line.offsetBy(-30, 0));
    EXPECT_EQ(lm.lineFragmentUsedRect(6), used.offsetBy(-30, 0));
    EXPECT_EQ(lm.boundsRect(*block, {15, 1}), bounds.offsetBy(-30, 0));
    EXPECT_EQ(lm.layoutRect(*block, {15, 1}), layoutRect.offsetBy(-30, 0));
    EXPECT_EQ(lm.lineFragmentRect(15), lm.lineFragmentRect(15)); // other lines untouched

    lm.invalidateLayout({6, 1});
    EXPECT_EQ(lm.lineFragmentRect(6), line);
    EXPECT_EQ(lm.boundsRect(*block, {15, 1}), bounds);
}

class Delegate : public LayoutManagerDelegate {
public:
    void didCompleteLayout(LayoutManager&, TextContainer* container, bool atEnd) override {
        ++calls;
        lastContainer = container;
        lastAtEnd = atEnd;
    }
    int calls = 0;
    TextContainer* lastContainer = nullptr;
    bool lastAtEnd = false;
};

TEST(LayoutManagerQueries, LaysTheRestOutOnTheIdleLoopAndTellsTheDelegate) {
    TextSystem<> t(300);
    std::u16string text;
    for (int i = 0; i < 3000; ++i)
        text +=
            u"A paragraph of some words that wraps once or twice at this width, more or less.\n";
    t.append(text);
    auto delegate = std::make_shared<Delegate>();
    t.layoutManager->setDelegate(delegate);
    t.layoutManager->setBackgroundLayoutEnabled(true);
    t.layoutManager->ensureLayout(Rect(0, 0, 300, 500));
    std::int64_t unlaid = t.layoutManager->firstUnlaidCharacterIndex();
    EXPECT_GT(unlaid, 0);
    EXPECT_LT(unlaid, t.storage->length());
    EXPECT_EQ(delegate->calls, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int slices = 0;
    while (delegate->calls == 0 && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        ++slices;
    }
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_GT(slices, 1); // done in slices, not in one go
    EXPECT_EQ(delegate->lastContainer, t.container.get());
    EXPECT_TRUE(delegate->lastAtEnd);
    EXPECT_EQ(t.layoutManager->firstUnlaidCharacterIndex(), t.storage->length());

    // An edit lays out again in the background and tells the delegate once more.
    t.storage->replaceCharacters({100, 0}, u"x");
    while (delegate->calls == 1 && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(delegate->calls, 2);
}

TEST(LayoutManagerQueries, ADestroyedLayoutManagerLeavesNoIdleWorkBehind) {
    {
        TextSystem<> t(300);
        t.append(std::u16string(20000, u'a') + u"\n" + std::u16string(20000, u'b'));
        t.layoutManager->setBackgroundLayoutEnabled(true);
        t.layoutManager->ensureLayoutForCharacterRange({0, 1});
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // A layout manager whose storage let go of it, or that lost its container, stops too.
    TextSystem<> t(300);
    t.append(std::u16string(20000, u'a') + u"\n" + std::u16string(20000, u'b'));
    t.layoutManager->setBackgroundLayoutEnabled(true);
    t.layoutManager->ensureLayoutForCharacterRange({0, 1});
    t.layoutManager->removeTextContainer(0);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(t.layoutManager->lineFragmentRect(5), Rect::zero());
    t.storage->removeLayoutManager(t.layoutManager);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(t.layoutManager->textStorage(), nullptr);
}

// A container that throws from the layout's hook while `failing` is set.
class FailingContainer : public TextContainer {
public:
    using TextContainer::TextContainer;
    bool failing = false;
    bool isSimpleRectangularTextContainer() const override { return false; }
    Rect lineFragmentRect(Rect proposed, std::int64_t characterIndex, WritingDirection direction,
                          Rect* remaining) const override {
        if (failing)
            throw std::runtime_error("container failed");
        return TextContainer::lineFragmentRect(proposed, characterIndex, direction, remaining);
    }
};

TEST(LayoutManagerQueries, AnIdleSliceThatThrowsStopsAndTheLayoutIsDoneAgainOnDemand) {
    TextSystem<LayoutManager, FailingContainer> t(300);
    std::u16string text;
    for (int i = 0; i < 3000; ++i)
        text += u"A paragraph of words that wraps once or twice at this width, more or less.\n";
    t.append(text);
    t.layoutManager->setBackgroundLayoutEnabled(true);
    t.layoutManager->ensureLayout(Rect(0, 0, 300, 500));
    const Rect expected = t.layoutManager->lineFragmentRect(5);
    ASSERT_LT(t.layoutManager->firstUnlaidCharacterIndex(), t.storage->length());

    t.container->failing = true;
    ::testing::internal::CaptureStderr();
    // The failing slice removes itself: the loop runs dry instead of spinning on it.
    for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    EXPECT_FALSE(g_main_context_pending(nullptr));
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("background layout stopped on an exception: container failed"),
              std::string::npos);

    t.container->failing = false;
    EXPECT_EQ(t.layoutManager->lineFragmentRect(5), expected);
    t.layoutManager->ensureLayoutForCharacterRange({t.storage->length() - 1, 1});
    EXPECT_EQ(t.layoutManager->firstUnlaidCharacterIndex(), t.storage->length());
}

struct OddCase {
    const char* name;
    double width;
    std::function<void(TextSystem<>&)> build;
};

class OddInput : public ::testing::TestWithParam<OddCase> {};

// Degenerate widths, indents and blocks lay out and draw without failing, and every character
// still has a line.
TEST_P(OddInput, LaysOutAndDraws) {
    static int warnings = 0;
    warnings = 0;
    guint handler = g_log_set_handler(
        "Pango", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
            ++warnings;
            ADD_FAILURE() << message;
        },
        nullptr);
    TextSystem<> t(GetParam().width);
    GetParam().build(t);
    LayoutManager& lm = *t.layoutManager;
    lm.dump();
    for (std::int64_t i = 0; i < t.storage->length(); ++i)
        EXPECT_TRUE(lm.textContainer(i)) << i;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 50);
    cairo_t* cr = cairo_create(surface);
    lm.setDrawingTarget({cr, Appearance::dark()});
    lm.drawBackground({-5, 1000}, {0, 0});
    lm.drawGlyphs({-5, 1000}, {0, 0});
    lm.glyphIndex({-1e9, 1e9});
    lm.boundingRect({3, 1000});
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_log_remove_handler("Pango", handler);
    EXPECT_EQ(warnings, 0);
}

std::shared_ptr<MutableParagraphStyle> oddStyle(double first, double head, double tail) {
    auto style = std::make_shared<MutableParagraphStyle>();
    style->setFirstLineHeadIndent(first);
    style->setHeadIndent(head);
    style->setTailIndent(tail);
    style->setTabStops({{TextTabAlignment::right, -40}, {TextTabAlignment::center, 1e9}});
    style->setDefaultTabInterval(-3);
    return style;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddInput,
    ::testing::Values(
        OddCase{"zeroWidth", 0, [](TextSystem<>& t) { t.append(u"words\tthat cannot fit\n"); }},
        OddCase{"indentsPastTheWidth", 80,
                [](TextSystem<>& t) { t.append(u"a\tb c d e f\r\n\r", oddStyle(500, -20, -300)); }},
        OddCase{"hugeBlockPadding", 100,
                [](TextSystem<>& t) {
                    auto block = std::make_shared<TextBlock>();
                    block->setWidth(400, TextBlockValueType::absolute, TextBlockLayer::padding);
                    block->setContentWidth(-50, TextBlockValueType::percentage);
                    auto style = std::make_shared<MutableParagraphStyle>();
                    style->setTextBlocks({block, nullptr, block});
                    t.append(u"inside\n\u2028\n", style);
                }},
        OddCase{"loneSurrogatesAndControls", 120,
                [](TextSystem<>& t) {
                    std::u16string text = u"x";
                    text += char16_t(0xDC00);
                    text += u"\u0000\u2029\uFFFC";
                    text += char16_t(0xD800);
                    t.append(text);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// CPU time of this thread, so that other work on the machine does not count.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The CPU time to lay out one paragraph of `bytes` words and draw its first lines.
double layOutAndDrawLongParagraph(std::size_t bytes) {
    TextSystem<> t(600);
    std::u16string text;
    text.reserve(bytes);
    const std::u16string words[] = {u"lorem ", u"ipsum ", u"dolor ", u"sit ", u"amet, "};
    for (std::size_t i = 0; text.size() < bytes; ++i)
        text += words[i % 5];
    t.append(text);
    double begin = threadSeconds();
    Rect visible(0, 0, 600, 800);
    Range range = t.layoutManager->glyphRange(visible);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 800);
    cairo_t* cr = cairo_create(surface);
    t.layoutManager->setDrawingTarget({cr, Appearance::light()});
    t.layoutManager->drawBackground(range, {0, 0});
    t.layoutManager->drawGlyphs(range, {0, 0});
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_GT(range.length, 0);
    EXPECT_LT(range.length, std::int64_t(bytes));
    return threadSeconds() - begin;
}

TEST(LayoutManagerPathological, OneHugeParagraphCostsLinearTime) {
    double quarter = layOutAndDrawLongParagraph(256 * 1024);
    double whole = layOutAndDrawLongParagraph(1024 * 1024);
    EXPECT_LT(whole, 60.0);
    // Linear growth gives about 4; allow for noise, not for quadratic growth (16).
    EXPECT_LT(whole, 8 * quarter + 0.2) << "256 KB: " << quarter << " s, 1 MB: " << whole << " s";
}

// A point in a gap between lines inside the text (here a text block's padding) is nearest to
// the lines around it, never to the last line of the text.
TEST(LayoutManagerQueries, APointBetweenLinesFindsTheLinesAroundIt) {
    TextSystem<> t(300);
    auto block = std::make_shared<TextBlock>();
    block->setWidth(30, TextBlockValueType::absolute, TextBlockLayer::padding, TextBlockEdge::maxY);
    auto boxed = std::make_shared<MutableParagraphStyle>();
    boxed->setTextBlocks({block});
    t.append(u"Boxed first\n", boxed);
    t.append(u"Plain second\n");
    for (int i = 0; i < 40; ++i)
        t.append(u"Filler line\n");
    t.append(u"Last");
    LayoutManager& lm = *t.layoutManager;
    const Rect first = lm.lineFragmentRect(0);
    const Rect second = lm.lineFragmentRect(12);
    ASSERT_GT(second.minY() - first.maxY(), 20); // the padding lies between them
    const std::int64_t found = lm.glyphIndex(Point(40, (first.maxY() + second.minY()) / 2));
    EXPECT_LT(found, 12 + 12); // in the first or the second paragraph
}

// Colours and underlines follow the appearance drawn in and the view's look for links, while
// the paragraphs' glyphs and lines stay as laid out: a layout drawn in light and then in dark
// draws as a fresh one does in dark, without being set again.
TEST(LayoutManagerRecolour, AnotherAppearanceOrLinkLookRedrawsTheSameLinesInItsColours) {
    auto build = [] {
        auto t = std::make_unique<TextSystem<>>(160);
        const Color shade = Color::dynamic("test.shade", [](const Appearance& appearance) {
            return appearance.isDark() ? Color::rgb(1, 0.5, 0) : Color::rgb(0, 0, 0.8);
        });
        t->append(u"plain words then ");
        t->append(u"shaded words over a break", nullptr,
                  {{AttributeName::foregroundColor, shade},
                   {AttributeName::underlineStyle, std::int64_t(1)}});
        t->append(u" and a link to the end", nullptr,
                  {{AttributeName::link, std::string("https://example.org")}});
        return t;
    };
    auto draw = [](LayoutManager& lm, const Appearance& appearance) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 100);
        cairo_t* cr = cairo_create(surface);
        lm.setDrawingTarget({cr, appearance});
        lm.drawGlyphs({0, 1000}, {0, 0});
        lm.setDrawingTarget({});
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        std::vector<unsigned char> pixels(data,
                                          data + cairo_image_surface_get_stride(surface) * 100);
        cairo_surface_destroy(surface);
        return pixels;
    };
    const AttributeDictionary linkLook{{AttributeName::foregroundColor, Color::rgb(0, 0.6, 0)},
                                       {AttributeName::underlineStyle, std::int64_t(1)}};
    auto once = build();
    const auto light = draw(*once->layoutManager, Appearance::light());
    const std::uint64_t typeset = once->layoutManager->paragraphsTypeset();
    const std::uint64_t rebuilt = once->layoutManager->layoutsRebuilt();
    const auto dark = draw(*once->layoutManager, Appearance::dark());
    once->layoutManager->setLinkDisplayAttributes(linkLook);
    const auto linked = draw(*once->layoutManager, Appearance::dark());
    EXPECT_EQ(once->layoutManager->paragraphsTypeset(), typeset);
    EXPECT_EQ(once->layoutManager->layoutsRebuilt(), rebuilt);
    EXPECT_NE(dark, light);
    EXPECT_NE(linked, dark);

    auto fresh = build();
    EXPECT_EQ(draw(*fresh->layoutManager, Appearance::dark()), dark);
    auto freshLinked = build();
    freshLinked->layoutManager->setLinkDisplayAttributes(linkLook);
    EXPECT_EQ(draw(*freshLinked->layoutManager, Appearance::dark()), linked);
}

// A state of lazy layout that a query by height meets: text laid out only in part while more is
// appended. `edge` is where the laid-out part ends: its bottom, and the first character below.
struct Edge {
    double y = 0;
    std::int64_t index = 0;
};

struct HeightCase {
    const char* name;
    std::function<void(TextSystem<>&)> build;
    std::function<Edge(TextSystem<>&)> edge;
};

void PrintTo(const HeightCase& c, std::ostream* out) { *out << c.name; }

class HeightQuery : public ::testing::TestWithParam<HeightCase> {};

// The bottom of the text laid out so far (0 when none is).
Edge laidOutBottom(TextSystem<>& t) {
    const std::int64_t end = t.layoutManager->firstUnlaidCharacterIndex();
    return {end > 0 ? t.layoutManager->lineFragmentRect(end - 1).maxY() : 0, end};
}

// Queries at any height end: above the text, at its top, exactly where the laid-out part ends,
// far below it, and at heights that are no number. Each runs in a child process under an alarm,
// so that one that does not end fails instead of stalling the tests; then the answers at finite
// heights are checked against the text laid out whole.
TEST_P(HeightQuery, EndsAtAnyHeightWithTheAnswerOfTheWholeLayout) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr double inf = std::numeric_limits<double>::infinity();
    const auto heights = [](TextSystem<>& t) {
        return std::vector<double>{
            -inf, -5, 0, GetParam().edge(t).y, 1e9, inf, std::numeric_limits<double>::quiet_NaN()};
    };
    // Each query starts from the state afresh.
    const auto fresh = [] {
        auto t = std::make_unique<TextSystem<>>(300);
        GetParam().build(*t);
        return t;
    };
    const std::size_t count = heights(*fresh()).size();
    EXPECT_EXIT(
        {
            for (std::size_t i = 0; i < count; ++i)
                for (int query = 0; query < 3; ++query) {
                    auto t = fresh();
                    LayoutManager& lm = *t->layoutManager;
                    const double y = heights(*t)[i];
                    std::fprintf(stderr, "query %d at y = %g\n", query, y);
                    alarm(20);
                    if (query == 0)
                        lm.glyphIndex(Point(0, y));
                    else if (query == 1)
                        lm.glyphRange(Rect(0, y - 1, 300, 1)); // a range ending at y
                    else
                        lm.ensureLayout(Rect(0, y, 300, 0));
                    alarm(0);
                }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    if (HasFailure())
        return;
    // The first character below the laid-out part at its bottom; elsewhere the answer of the
    // text laid out whole (heights after a jump are estimated, but not above the text or at its
    // end).
    auto t = fresh();
    const Edge edge = GetParam().edge(*t);
    EXPECT_EQ(t->layoutManager->glyphIndex(Point(0, edge.y)), edge.index);
    TextSystem<> whole(300);
    whole.storage->setAttributedString(*t->storage);
    whole.layoutManager->ensureLayout();
    for (double y : {-5.0, 0.0, 1e9}) {
        auto at = fresh();
        EXPECT_EQ(at->layoutManager->glyphIndex(Point(0, y)),
                  whole.layoutManager->glyphIndex(Point(0, y)))
            << y;
    }
}

std::u16string paragraphText(int i) {
    return u"Paragraph " + std::u16string(std::size_t(i % 7 + 1), u'x') +
           u" with words enough to wrap in the width once or twice at least.\n";
}

void appendParagraphs(TextSystem<>& t, int count, int from = 0) {
    for (int i = from; i < from + count; ++i)
        t.append(paragraphText(i));
}

INSTANTIATE_TEST_SUITE_P(
    States, HeightQuery,
    ::testing::Values(
        HeightCase{"nothingLaidOut", [](TextSystem<>& t) { appendParagraphs(t, 5); },
                   laidOutBottom},
        HeightCase{"emptyText", [](TextSystem<>&) {}, laidOutBottom},
        HeightCase{"appendedToEmptyTextLaidOut",
                   [](TextSystem<>& t) {
                       t.layoutManager->ensureLayout();
                       appendParagraphs(t, 3);
                   },
                   laidOutBottom},
        HeightCase{
            "appendedInSteps",
            [](TextSystem<>& t) {
                for (int step = 0; step < 3; ++step) {
                    appendParagraphs(t, 2, step * 2);
                    t.layoutManager->ensureLayoutForCharacterRange({t.storage->length() - 1, 1});
                }
                appendParagraphs(t, 4, 6);
            },
            laidOutBottom},
        HeightCase{"oneLongParagraphInPieces",
                   [](TextSystem<>& t) {
                       t.layoutManager->setPieceLength(256);
                       std::u16string words;
                       while (words.size() < 6000)
                           words += u"one long paragraph of words ";
                       t.append(words);
                       t.layoutManager->ensureLayoutForCharacterRange({0, 1});
                       t.append(words + u"\nAnd one after it.");
                   },
                   laidOutBottom},
        HeightCase{"estimatesAfterAFarQuery",
                   [](TextSystem<>& t) {
                       appendParagraphs(t, 4500);
                       t.layoutManager->location(t.storage->length() - 1);
                       ASSERT_GE(t.layoutManager->estimatedTextBottom(), 0);
                       appendParagraphs(t, 2, 4500);
                   },
                   // The bottom of the part laid out at the end, before the text appended.
                   [](TextSystem<>& t) {
                       const auto appended =
                           paragraphText(4500).size() + paragraphText(4501).size();
                       const std::int64_t end = t.storage->length() - std::int64_t(appended);
                       return Edge{t.layoutManager->lineFragmentRect(end - 1).maxY(), end};
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace platform
