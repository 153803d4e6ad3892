/*
 * Covers appearances and the colours that depend on them. A fixed colour holds its components,
 * while a dynamic one asks its provider for a colour each time it is resolved against an
 * appearance, and the answer may itself be dynamic. That split also governs equality: fixed
 * colours compare by components, dynamic ones by identity. The semantic colours are checked by
 * brightness ranges instead of exact values, which leaves room to adjust the palette.
 */
#include "platform/graphics/Color.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <unordered_set>

using platform::Appearance;
using platform::Color;
using platform::RGBA;

namespace {

// The Rec. 709 weights add up to 1, so white gives 1 and black 0. Alpha is left out, so a faint
// colour has to be caught by a separate check.
double luminance(const RGBA& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; }

} // namespace

TEST(Appearance, BestMatchPicksFirstNameItIs) {
    const auto& dark = Appearance::dark();
    const auto& light = Appearance::light();
    EXPECT_EQ(dark.bestMatch({Appearance::darkName, Appearance::lightName}),
              std::string(Appearance::darkName));
    // Light finds its name in second place: the order of the list matters only among names that
    // match.
    EXPECT_EQ(light.bestMatch({Appearance::darkName, Appearance::lightName}),
              std::string(Appearance::lightName));
    EXPECT_EQ(Appearance("Other").bestMatch({Appearance::darkName, Appearance::lightName}),
              std::nullopt);
    EXPECT_EQ(dark.bestMatch({}), std::nullopt);
    EXPECT_TRUE(dark.isDark());
    EXPECT_FALSE(light.isDark());
}

TEST(Color, SemanticTextColoursContrastWithTheBackground) {
    // Text colours must be dark on the light background and light on the dark one.
    const Color* textColours[] = {&Color::label(),         &Color::secondaryLabel(),
                                  &Color::tertiaryLabel(), &Color::link(),
                                  &Color::systemBlue(),    &Color::systemRed()};
    const RGBA lightBackground = Color::textBackground().resolve(Appearance::light());
    const RGBA darkBackground = Color::textBackground().resolve(Appearance::dark());
    EXPECT_GT(luminance(lightBackground), 0.9);
    EXPECT_LT(luminance(darkBackground), 0.2);
    for (const Color* c : textColours) {
        SCOPED_TRACE(c->name());
        EXPECT_TRUE(c->isDynamic());
        EXPECT_LT(luminance(c->resolve(Appearance::light())), 0.5);
        EXPECT_GT(luminance(c->resolve(Appearance::dark())), 0.35);
        // Without this an almost transparent text colour would pass, because luminance() ignores
        // alpha.
        EXPECT_GT(c->resolve(Appearance::light()).alpha, 0.25);
    }
    // Label colours fade in order.
    const auto alpha = [](const Color& c) { return c.resolve(Appearance::light()).alpha; };
    EXPECT_GT(alpha(Color::label()), alpha(Color::secondaryLabel()));
    EXPECT_GT(alpha(Color::secondaryLabel()), alpha(Color::tertiaryLabel()));
}

TEST(Color, FixedColours) {
    EXPECT_EQ(Color::whiteColor().resolve(Appearance::dark()), (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(Color::clear().resolve(Appearance::dark()).alpha, 0);
    EXPECT_EQ(Color(), Color::clear());
    // Components are clamped to the range 0 to 1, so 2 becomes 1, -1 becomes 0 and an alpha of 7
    // becomes 1.
    EXPECT_EQ(Color::rgb(2, -1, 0.5, 7).components(), (RGBA{1, 0, 0.5, 1}));
}

TEST(Color, EqualityByIdentityOrComponents) {
    const auto provider = [](const Appearance&) { return Color::white(0.5); };
    const Color a = Color::dynamic("A", provider);
    const Color sameName = Color::dynamic("A", provider);
    const Color copy = a;
    EXPECT_EQ(a, copy);
    EXPECT_NE(a, sameName); // same name and provider, other object
    EXPECT_NE(a, Color::white(0.5));
    EXPECT_EQ(Color::label(), Color::label());
    EXPECT_EQ(Color::rgb(0.2, 0.3, 0.4, 0.5), Color::rgb(0.2, 0.3, 0.4, 0.5));
    EXPECT_NE(Color::rgb(0.2, 0.3, 0.4, 0.5), Color::rgb(0.2, 0.3, 0.4, 0.6));
    // Four entries leave two: the copy shares the identity of a, and white(1) has the same
    // components as whiteColor(). This works only while equal colours also hash alike.
    std::unordered_set<Color> set{a, copy, Color::white(1), Color::whiteColor()};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Color, WithAlphaComponent) {
    EXPECT_EQ(Color::white(1).withAlphaComponent(0.25), Color::white(1, 0.25));
    // Changing the alpha of a dynamic colour gives a new dynamic colour that still follows the
    // appearance: its red matches the label's in dark and is below 0.5 in light.
    const Color faded = Color::label().withAlphaComponent(0.5);
    EXPECT_TRUE(faded.isDynamic());
    EXPECT_NE(faded, Color::label());
    const RGBA dark = faded.resolve(Appearance::dark());
    const RGBA labelDark = Color::label().resolve(Appearance::dark());
    EXPECT_EQ(dark.alpha, 0.5);
    EXPECT_EQ(dark.red, labelDark.red);
    EXPECT_LT(faded.resolve(Appearance::light()).red, 0.5);
}

TEST(Color, ProvidersMayAnswerWithDynamicColours) {
    const Color outer =
        Color::dynamic("Outer", [](const Appearance&) { return Color::textBackground(); });
    // The appearance is passed on to the inner colour, so the result is the dark background and
    // not the light one.
    EXPECT_EQ(outer.resolve(Appearance::dark()),
              Color::textBackground().resolve(Appearance::dark()));
    EXPECT_EQ(outer.resolved(Appearance::light()), Color::white(1));

    // A provider that answers with itself must not recurse forever.
    auto self = std::make_shared<Color>();
    *self = Color::dynamic("Loop", [weak = std::weak_ptr<Color>(self)](const Appearance&) {
        // The provider holds the colour weakly, since a strong pointer would make the colour own
        // itself and never be freed. The lock succeeds here because self is still alive.
        auto strong = weak.lock();
        return strong ? *strong : Color();
    });
    // A chain that never reaches a fixed colour ends in the zero RGBA, as does a missing provider.
    EXPECT_EQ(self->resolve(Appearance::light()), RGBA{});
    EXPECT_EQ(Color::dynamic("Empty", nullptr).resolve(Appearance::light()), RGBA{});
}

TEST(Color, ResolvesFromAnyThread) {
    RGBA seen;
    // join() returns only after the thread has finished, so seen can be read below without a lock.
    std::thread([&] { seen = Color::systemGreen().resolve(Appearance::dark()); }).join();
    EXPECT_EQ(seen, Color::systemGreen().resolve(Appearance::dark()));
}
