/*
 * Checks what inline Markdown turns into: first the plain characters, then the attributes laid
 * over them. The attribute tests find a word with offsetOf and read the font, colour, link or
 * strike there. Fonts build on the surrounding text, so the same markup is tried in body text at
 * 15 points and in headings. The last test limits which attribute keys ordinary inline styles may
 * add.
 */
#include "RenderTestSupport.hpp"

#include "platform/graphics/Font.hpp"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace quillmere::testing;
using platform::FontTrait::bold;
using platform::FontTrait::italic;

TEST(RenderPassInlines, RendersCharacters) {
    struct Case {
        const char* markdown;
        const char* text;
    };
    // The expected strings are split before "b" because it is a hex digit, and a \x escape would
    // otherwise take it in. Entities are decoded, while unknown tags, double hyphens and straight
    // quotes pass through unchanged.
    const Case cases[] = {
        {"a\nb", "a b"}, // soft break: one space
        {"a  \nb", "a\xE2\x80\xA8"
                   "b"}, // hard break: U+2028
        {"a\\\nb", "a\xE2\x80\xA8"
                   "b"},
        {"a<br>b", "a\xE2\x80\xA8"
                   "b"}, // break tags in any case
        {"a<BR/>b", "a\xE2\x80\xA8"
                    "b"},
        {"a<br />b", "a\xE2\x80\xA8"
                     "b"},
        {"a<!-- hidden -->b", "ab"},    // comments vanish
        {"<b>bold</b>", "<b>bold</b>"}, // other tags show verbatim
        {"`code`", "code"},
        {"`` a`b ``", "a`b"},
        {"[](https://example.com)", "https://example.com"}, // empty link text shows the URL
        {"~~gone~~", "gone"},
        {"\"quotes\" -- stay", "\"quotes\" -- stay"},   // no smart punctuation
        {"https://example.com", "https://example.com"}, // no autolinks
        {"^[note](kind: aside)", "note"},               // inline attributes show their text
        {"&amp; &copy;", "& \xC2\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderedText(c.markdown), c.text) << c.markdown;
    }
}

TEST(RenderPassInlines, EmphasisAndStrongChooseFontVariants) {
    // The word "bo" also begins "both", so the lookup relies on offsetOf returning the first
    // match.
    auto rendered = renderMarkdown("plain *it* **bo** ***both*** **_nested_**");
    const std::pair<const char*, platform::SymbolicTraits> cases[] = {
        {"plain", 0u},
        {"it", italic},
        {"bo", bold},
        {"both", bold | italic},
        {"nested", bold | italic},
    };
    for (const auto& [word, traits] : cases) {
        const auto font = fontAt(rendered, offsetOf(rendered, word));
        ASSERT_TRUE(font) << word;
        // The mask leaves out other trait bits the system font may report, so plain text can be
        // compared with 0.
        EXPECT_EQ(font->symbolicTraits() & (bold | italic), traits) << word;
        EXPECT_EQ(font->pointSize(), 15) << word;
    }
}

// A heading font is bold already, so strong text must get the very same font, whereas emphasis
// adds italic and keeps the 29 points.
TEST(RenderPassInlines, StrongInBoldHeadingKeepsHeadingFont) {
    auto rendered = renderMarkdown("# Title **strong** *em*");
    auto heading = fontAt(rendered, 0);
    auto strong = fontAt(rendered, offsetOf(rendered, "strong"));
    ASSERT_TRUE(heading && strong);
    EXPECT_TRUE(strong->isIdenticalTo(*heading));
    auto em = fontAt(rendered, offsetOf(rendered, "em"));
    ASSERT_TRUE(em);
    EXPECT_EQ(em->symbolicTraits() & (bold | italic), bold | italic);
    EXPECT_EQ(em->pointSize(), 29);
}

TEST(RenderPassInlines, InlineCodeFontFollowsContext) {
    struct Case {
        const char* markdown;
        double size;
        bool isBold;
    };
    // Code is 0.9 of the surrounding size, rounded to a whole point: body 15 gives 13.5 and so 14,
    // and a level 6 heading at 14 gives 12.6 and so 13. Bold carries over from strong text or a
    // heading.
    const Case cases[] = {
        {"a `code` b", 14, false},
        {"**a `code` b**", 14, true},
        {"# a `code` b", 26, true}, // 29 × 0.9 = 26.1
        {"###### a `code` b", 13, true},
    };
    for (const auto& c : cases) {
        auto rendered = renderMarkdown(c.markdown);
        auto at = offsetOf(rendered, "code");
        auto font = fontAt(rendered, at);
        ASSERT_TRUE(font) << c.markdown;
        EXPECT_EQ(font->pointSize(), c.size) << c.markdown;
        EXPECT_EQ((font->symbolicTraits() & bold) != 0, c.isBold) << c.markdown;
        EXPECT_NE(font->symbolicTraits() & platform::FontTrait::monoSpace, 0u) << c.markdown;
        // The background is kept under the app's own key, so code that looks for a standard
        // background attribute will not find it.
        auto background = rendered.attributedString->attribute("QuillmereInlineBackground", at);
        ASSERT_TRUE(background.get<platform::Color>()) << c.markdown;
        EXPECT_EQ(*background.get<platform::Color>(), Theme::standard().codeBackground);
    }
}

// The link has to cover all three words although they fall into runs with different styles.
TEST(RenderPassInlines, LinksCarryThroughCodeAndStrike) {
    auto rendered = renderMarkdown("[`code` and ~~gone~~](https://example.com)");
    for (const char* word : {"code", "and", "gone"}) {
        auto link = linkAt(rendered, offsetOf(rendered, word));
        ASSERT_TRUE(link) << word;
        EXPECT_EQ(link->string(), "https://example.com");
    }
    auto gone = offsetOf(rendered, "gone");
    const auto strike = rendered.attributedString->attribute("strikethroughStyle", gone);
    ASSERT_TRUE(strike.integer());
    EXPECT_EQ(*strike.integer(), 1);
    // Offset 0 lies in "code", inside the link but before the struck text, so the strike must not
    // spread over the whole link.
    EXPECT_FALSE(rendered.attributedString->attribute("strikethroughStyle", 0));
    // Links get no colour of their own: the reading view supplies it.
    EXPECT_EQ(colorAt(rendered, gone), Theme::standard().text);
}

// The tags are styled as runs of their own, and the word between them keeps the body font and
// colour.
TEST(RenderPassInlines, InlineHTMLIsMonospacedAndMuted) {
    auto rendered = renderMarkdown("x <span>word</span> y");
    auto tag = offsetOf(rendered, "<span>");
    EXPECT_EQ(colorAt(rendered, tag), Theme::standard().secondaryText);
    const auto tagFont = fontAt(rendered, tag);
    ASSERT_TRUE(tagFont);
    EXPECT_EQ(tagFont->pointSize(), 14);
    EXPECT_NE(tagFont->symbolicTraits() & platform::FontTrait::monoSpace, 0u);
    auto word = offsetOf(rendered, "word");
    EXPECT_EQ(colorAt(rendered, word), Theme::standard().text);
    EXPECT_EQ(fontAt(rendered, word), platform::Font::systemFont(15));
}

// Walks every character and rejects any key outside this list, so a new attribute on these styles
// fails here until it is added. Inline code is left out of the sample because it carries a
// background key as well.
TEST(RenderPassInlines, AttributesAreOnlyFontColourStrikeAndLink) {
    auto rendered = renderMarkdown("*a* **b** ~~c~~ [d](x)");
    auto string = rendered.attributedString;
    for (std::int64_t i = 0; i < string->length(); ++i) {
        for (const auto& [key, value] : string->attributes(i)) {
            EXPECT_TRUE(key == "font" || key == "foregroundColor" || key == "paragraphStyle" ||
                        key == "strikethroughStyle" || key == "link")
                << key << " at " << i;
        }
    }
}

} // namespace
} // namespace quillmere
