#include "core/render/RenderText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

// The lengths of the user-perceived characters of a text, in order.
std::vector<std::size_t> characterLengths(std::u16string_view text) {
    std::vector<std::size_t> lengths;
    renderText::forEachCharacter(
        text, [&](std::size_t, std::size_t length) { lengths.push_back(length); });
    return lengths;
}

TEST(RenderText, WalksUserPerceivedCharacters) {
    struct Case {
        std::u16string text;
        std::vector<std::size_t> lengths;
    };
    const Case cases[] = {
        {u"", {}},
        {u"ab c", {1, 1, 1, 1}},
        {u"a\r\nb", {1, 2, 1}},         // CR LF is one character
        {u"\r\r", {1, 1}},              // a lone CR is one
        {u"e\u0301x", {2, 1}},          // a combining accent joins its base
        {u"\U0001F642!", {2, 1}},       // a surrogate pair is one
        {u"\U0001F44D\U0001F3FD", {4}}, // an emoji with its skin tone modifier
        {u"\u65E5\u672C", {1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterLengths(c.text), c.lengths) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(renderText::characterCount(c.text), c.lengths.size());
    }
}

TEST(RenderText, PrefixOfCharactersCountsClusters) {
    EXPECT_EQ(renderText::prefixLengthOfCharacters(u"abc", 2), 2u);
    EXPECT_EQ(renderText::prefixLengthOfCharacters(u"a\r\nb", 2), 3u);
    EXPECT_EQ(renderText::prefixLengthOfCharacters(u"e\u0301e\u0301", 1), 2u);
    EXPECT_EQ(renderText::prefixLengthOfCharacters(u"ab", 5), 2u);
}

TEST(RenderText, BoundariesOfSeveralTextsLiveSideBySide) {
    // Iterators are made from one shared prototype; each must keep its own text.
    renderText::CharacterBoundaries accented(u"e\u0301e\u0301");
    renderText::CharacterBoundaries emoji(u"\U0001F642\U0001F642");
    EXPECT_EQ(accented.next(0), 2u);
    EXPECT_EQ(emoji.next(0), 2u);
    EXPECT_EQ(accented.next(2), 4u);
    EXPECT_EQ(emoji.next(2), 4u);
}

TEST(RenderText, CaseMappingInTheRootLocale) {
    struct Case {
        std::u16string text, lower, upper;
    };
    const Case cases[] = {
        {u"", u"", u""},
        {u"Hello, World 42!", u"hello, world 42!", u"HELLO, WORLD 42!"},
        {u"[!Note] @x`", u"[!note] @x`", u"[!NOTE] @X`"}, // ASCII punctuation stays
        {u"Stra\u00DFe \u00C4rger", u"stra\u00DFe \u00E4rger", u"STRASSE \u00C4RGER"},
        {u"I\u0130", u"ii\u0307", u"I\u0130"}, // no Turkish rules in the root locale
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderText::lowercased(c.text), c.lower);
        EXPECT_EQ(renderText::uppercased(c.text), c.upper);
    }
}

} // namespace
} // namespace quillmere
