/*
 * Checks the default values of a theme and the sizes, fonts and colours derived from them. Plain
 * fields such as the body size are read straight from a new theme, while code and heading sizes
 * and the fonts are computed on each call, so a changed body size shows in the next call. The two
 * overlay colours resolve against an appearance and belong to the theme that made them: copies of
 * the shared standard theme compare equal in them, separately built themes do not.
 */
#include "core/render/Theme.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using platform::Appearance;
using platform::Color;
namespace FontTrait = platform::FontTrait;
using platform::FontWeight;
using platform::RGBA;
using quillmere::Theme;

TEST(Theme, Defaults) {
    const Theme theme;
    EXPECT_EQ(theme.bodySize, 15);
    EXPECT_EQ(theme.contentWidth, 720);
    EXPECT_EQ(theme.lineSpacing, 5);
    EXPECT_EQ(theme.blockSpacing, 13);
    struct Case {
        const char* field;
        // The members are references, so the table compares the theme's own colours; the theme is
        // declared first and outlives the table.
        const Color& value;
        const Color& expected;
    };
    const Case cases[] = {
        {"text", theme.text, Color::label()},
        {"secondaryText", theme.secondaryText, Color::secondaryLabel()},
        {"marker", theme.marker, Color::tertiaryLabel()},
        {"link", theme.link, Color::link()},
        {"accent", theme.accent, Color::controlAccent()},
        {"separator", theme.separator, Color::separator()},
        {"background", theme.background, Color::textBackground()},
        {"quoteBar", theme.quoteBar, Color::tertiaryLabel()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.field;
    // The overlay colours are checked by name because a second theme's would compare unequal to
    // these.
    EXPECT_EQ(theme.codeBackground.name(), "QuillmereCodeBackground");
    EXPECT_EQ(theme.tableHeaderBackground.name(), "QuillmereTableHeader");
}

TEST(Theme, OverlayColoursFollowTheAppearance) {
    const Theme theme;
    // An appearance that is neither dark nor light gets the light values, black at a low alpha, so
    // light is the fallback.
    const Appearance neither("SomeOtherAppearance");
    struct Case {
        const char* name;
        const Color& color;
        const Appearance& appearance;
        RGBA expected;
    };
    const Case cases[] = {
        {"code dark", theme.codeBackground, Appearance::dark(), {1, 1, 1, 0.09}},
        {"code light", theme.codeBackground, Appearance::light(), {0, 0, 0, 0.055}},
        {"code neither", theme.codeBackground, neither, {0, 0, 0, 0.055}},
        {"header dark", theme.tableHeaderBackground, Appearance::dark(), {1, 1, 1, 0.07}},
        {"header light", theme.tableHeaderBackground, Appearance::light(), {0, 0, 0, 0.04}},
        {"header neither", theme.tableHeaderBackground, neither, {0, 0, 0, 0.04}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.color.resolve(c.appearance), c.expected) << c.name;
}

TEST(Theme, StandardIsSharedAndFreshThemesAreNew) {
    // Copying keeps the identity of the overlay colours, which is why the copy equals the shared
    // theme here and the fresh one below does not.
    const Theme copy = Theme::standard();
    EXPECT_EQ(copy.codeBackground, Theme::standard().codeBackground);
    EXPECT_EQ(copy.tableHeaderBackground, Theme::standard().tableHeaderBackground);
    const Theme fresh;
    EXPECT_NE(fresh.codeBackground, Theme::standard().codeBackground);
    EXPECT_NE(fresh.tableHeaderBackground, Theme().tableHeaderBackground);
    EXPECT_EQ(Theme::standard().bodySize, 15);

    // Built once even when first read from several threads at the same time.
    std::vector<const Theme*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes its own slot and the vector is not resized meanwhile, so the captured
    // references stay valid without a lock.
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = &Theme::standard(); });
    // Joining first makes the threads' writes visible to the comparison below.
    for (auto& t : threads)
        t.join();
    for (const Theme* t : seen)
        EXPECT_EQ(t, &Theme::standard());
}

TEST(Theme, RoundedSizes) {
    struct Case {
        double bodySize;
        double codeSize;
        double headings[6];
    };
    // Halves round up: 28.5 gives 29 and 22.5 gives 23, where rounding halves to even would give
    // 28 and 22.
    const Case cases[] = {
        {15, 14, {29, 23, 19, 17, 15, 14}}, // 13.5 → 14, 28.5 → 29, 22.5 → 23, 14.25 → 14
        {12, 11, {23, 18, 15, 13, 12, 11}}, // printing
    };
    for (const auto& c : cases) {
        Theme theme;
        theme.bodySize = c.bodySize;
        SCOPED_TRACE(c.bodySize);
        EXPECT_EQ(theme.codeSize(), c.codeSize);
        for (int level = 1; level <= 6; ++level)
            EXPECT_EQ(theme.headingSize(level), c.headings[level - 1]) << level;
        // Levels outside 1 to 6 are clamped to the nearest end: 0 and -3 give level 1, 9 gives
        // level 6.
        EXPECT_EQ(theme.headingSize(0), theme.headingSize(1));
        EXPECT_EQ(theme.headingSize(-3), theme.headingSize(1));
        EXPECT_EQ(theme.headingSize(9), theme.headingSize(6));
    }
}

TEST(Theme, Fonts) {
    Theme theme;
    EXPECT_EQ(theme.bodyFont(), platform::Font::systemFont(15));

    struct Case {
        int level;
        FontWeight weight;
        double size;
    };
    // Levels up to 2 are bold and deeper ones semibold; the weight is clamped like the size, so -1
    // acts as 1 and 9 as 6.
    const Case headings[] = {{-1, FontWeight::bold, 29},    {0, FontWeight::bold, 29},
                             {2, FontWeight::bold, 23},     {3, FontWeight::semibold, 19},
                             {6, FontWeight::semibold, 14}, {9, FontWeight::semibold, 14}};
    for (const auto& c : headings) {
        const platform::Font font = theme.headingFont(c.level);
        EXPECT_EQ(font.fontDescriptor().weight(), c.weight) << c.level;
        EXPECT_EQ(font.pointSize(), c.size) << c.level;
        // Semibold headings carry the bold trait too, so the trait alone cannot tell the two
        // weights apart.
        EXPECT_TRUE(font.symbolicTraits() & FontTrait::bold) << c.level;
    }

    // Without a size the font takes the theme's code size, 14 at body size 15.
    const platform::Font code = theme.monoFont(std::nullopt, Theme::Bold::no);
    EXPECT_EQ(code.pointSize(), 14);
    EXPECT_EQ(code.fontDescriptor().weight(), FontWeight::regular);
    EXPECT_TRUE(code.symbolicTraits() & FontTrait::monoSpace);
    // A given size is used as it is, and bold code is semibold in weight.
    const platform::Font boldCode = theme.monoFont(11, Theme::Bold::yes);
    EXPECT_EQ(boldCode.pointSize(), 11);
    EXPECT_EQ(boldCode.fontDescriptor().weight(), FontWeight::semibold);
    EXPECT_TRUE(boldCode.symbolicTraits() & FontTrait::monoSpace);

    // Derived values follow the fields.
    theme.bodySize = 12;
    EXPECT_EQ(theme.bodyFont().pointSize(), 12);
    // Nine tenths of 15 is the 13.5 noted above; the same share of 12 is 10.8, which rounds to 11.
    EXPECT_EQ(theme.monoFont(std::nullopt, Theme::Bold::no).pointSize(), 11);
}
