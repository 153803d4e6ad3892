/*
 * Checks MarkdownRenderer from its small static helpers up to whole documents. The slug and anchor
 * tests call slug(), anchorURL() and anchorSlug() directly. The link and document tests render
 * Markdown, then read the string and its attributes at chosen character offsets. Those offsets
 * count UTF-16 units in the rendered text, where the Markdown markers are gone and one line end
 * separates paragraphs.
 */
#include "RenderTestSupport.hpp"

#include "core/render/MarkdownRenderer.hpp"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace quillmere::testing;

TEST(MarkdownRendererSlug, MakesBaseSlugs) {
    struct Case {
        const char* title;
        const char* slug;
    };
    // Letters are lower-cased, each space becomes one hyphen, and other punctuation is dropped
    // without joining the hyphens around it. In "Pros & Cons" the ampersand goes and its two
    // spaces stay, giving "pros--cons". A tab is dropped rather than turned into a hyphen, and a
    // title of nothing but an emoji gives an empty slug.
    const Case cases[] = {
        {"Hello, World!", "hello-world"},
        {"Über uns", "über-uns"},
        {"Pros & Cons", "pros--cons"},
        {"snake_case-and-kebab", "snake_case-and-kebab"},
        {"🎉", ""},
        {"Version ½ 2", "version-½-2"},
        {"Tab\there", "tabhere"},
        {"ΑΒΓ Δ", "αβγ-δ"},
        {"  two  spaces ", "--two--spaces-"},
        {"e\xCC\x81t\xC3\xA9", "e\xCC\x81t\xC3\xA9"}, // a combining accent stays with its letter
        {"İstanbul", "i̇stanbul"},                     // lower-cased without a locale
    };
    for (const auto& c : cases) {
        EXPECT_EQ(u8(MarkdownRenderer::slug(u16(c.title))), c.slug) << c.title;
    }
}

TEST(MarkdownRendererAnchor, RoundTripsIdentifiers) {
    // The fourth identifier holds characters with a meaning of their own in a URL, so it survives
    // only if anchorURL() escapes them and anchorSlug() decodes them again. The empty identifier
    // must come back as an empty slug, not as no slug.
    for (const char* identifier : {"intro", "getting started", "über-uns", "a#b?c%d", ""}) {
        auto url = MarkdownRenderer::anchorURL(u16(identifier));
        ASSERT_TRUE(url) << identifier;
        auto slug = MarkdownRenderer::anchorSlug(*url);
        ASSERT_TRUE(slug) << identifier;
        EXPECT_EQ(u8(*slug), identifier);
    }
    auto url = MarkdownRenderer::anchorURL(u"intro");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->string(), "x-quillmere-anchor://heading#intro");
}

TEST(MarkdownRendererAnchor, AcceptsOnlyItsOwnScheme) {
    struct Case {
        const char* url;
        std::optional<std::string> slug;
    };
    // The scheme is compared with its case, so the capitalised form is refused. The host is not
    // compared: "other" or none at all still gives a slug. A URL without a fragment gives none,
    // unlike one with an empty fragment.
    const Case cases[] = {
        {"https://example.com/#intro", std::nullopt},
        {"X-Quillmere-Anchor://heading#intro", std::nullopt},
        {"x-quillmere-anchor://other#intro", "intro"},
        {"x-quillmere-anchor:#intro", "intro"},
        {"x-quillmere-anchor://heading", std::nullopt},
        {"x-quillmere-anchor://heading#a%20b", "a b"},
    };
    for (const auto& c : cases) {
        auto url = platform::URL::make(c.url);
        ASSERT_TRUE(url) << c.url;
        auto slug = MarkdownRenderer::anchorSlug(*url);
        EXPECT_EQ(slug ? std::optional<std::string>(u8(*slug)) : std::nullopt, c.slug) << c.url;
    }
}

TEST(MarkdownRendererLinks, ResolvesDestinations) {
    std::optional<platform::URL> base = platform::URL::fileURL("/home/ann/notes/doc.md");
    struct Case {
        const char* destination;
        bool withBase;
        std::optional<std::string> url;
    };
    // A fragment is decoded, lower-cased and encoded again, but not turned into a slug:
    // "Getting%20Started" keeps its space as %20 and gets no hyphen. In "#100%" the percent sign
    // starts no valid escape, so it is taken literally and comes out as %25. Relative paths
    // resolve against the folder of the base document, so "../up.md" leaves notes, and without a
    // base they stay as written.
    const Case cases[] = {
        {"#Intro", true, "x-quillmere-anchor://heading#intro"},
        {"#", true, "x-quillmere-anchor://heading#"},
        {"#Getting%20Started", true, "x-quillmere-anchor://heading#getting%20started"},
        {"#100%", true, "x-quillmere-anchor://heading#100%25"},
        {"https://example.com/a?b=c", true, "https://example.com/a?b=c"},
        {"javascript:alert(1)", true, "javascript:alert(1)"},
        {"mailto:ann@example.com", true, "mailto:ann@example.com"},
        {"pics/cat.png", true, "file:///home/ann/notes/pics/cat.png"},
        {"../up.md", true, "file:///home/ann/up.md"},
        {"other.md", true, "file:///home/ann/notes/other.md"},
        {"/etc/passwd", true, "file:///etc/passwd"},
        {"pics/cat.png", false, "pics/cat.png"},
    };
    for (const auto& c : cases) {
        // Angle brackets let the destination hold characters that could end a bare one. The
        // rendered text is just "x", so its link is at offset 0.
        std::string markdown = std::string("[x](<") + c.destination + ">)";
        auto rendered = renderMarkdown(markdown, c.withBase ? base : std::nullopt);
        auto link = linkAt(rendered, 0);
        EXPECT_EQ(link ? std::optional<std::string>(link->string()) : std::nullopt, c.url)
            << c.destination;
    }
}

TEST(MarkdownRendererLinks, EmptyDestinationGivesNoLink) {
    auto rendered = renderMarkdown("[x]()");
    EXPECT_EQ(u8(rendered.attributedString->string()), "x");
    EXPECT_FALSE(linkAt(rendered, 0));
}

TEST(MarkdownRendererDocument, EmptyTextRendersNothing) {
    auto rendered = renderMarkdown("");
    EXPECT_EQ(rendered.attributedString->length(), 0);
    EXPECT_TRUE(rendered.headings.empty());
    EXPECT_TRUE(rendered.tables.empty());
}

TEST(MarkdownRendererDocument, OneParagraphHasNoLineEnd) {
    // The blank lines after the paragraph add neither line ends nor spacing, because spacing is
    // only set between blocks.
    auto rendered = renderMarkdown("plain words here\n\n\n");
    EXPECT_EQ(u8(rendered.attributedString->string()), "plain words here");
    auto style = styleAt(rendered, 0);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->lineSpacing(), 5);
    EXPECT_EQ(style->paragraphSpacing(), 0);
    EXPECT_TRUE(style->textBlocks().empty());
}

TEST(MarkdownRendererDocument, ParagraphsAreSpacedByBlockSpacing) {
    auto rendered = renderMarkdown("first\n\nsecond");
    EXPECT_EQ(u8(rendered.attributedString->string()), "first\nsecond");
    // The text is "first\nsecond": offset 5 is the line end and offset 6 starts the last
    // paragraph, which has no space after it.
    EXPECT_EQ(styleAt(rendered, 0)->paragraphSpacing(), 13);
    EXPECT_EQ(styleAt(rendered, 5)->paragraphSpacing(), 13); // the line end belongs to it
    EXPECT_EQ(styleAt(rendered, 6)->paragraphSpacing(), 0);
}

TEST(MarkdownRendererDocument, FrontMatterOnlyIsOneCodePanel) {
    auto rendered = renderMarkdown("---\ntitle: A\nlist: b\n---\n");
    EXPECT_EQ(u8(rendered.attributedString->string()), "title: A\nlist: b");
    auto style = styleAt(rendered, 0);
    ASSERT_EQ(style->textBlocks().size(), 1u);
    EXPECT_EQ(style->lineSpacing(), 3);
    EXPECT_EQ(colorAt(rendered, 0), Theme::standard().secondaryText);
    const auto font = fontAt(rendered, 0);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize(), 14);
    // Compares pointers: the first and the last character must share one block object, or each
    // line would get a panel of its own.
    EXPECT_EQ(style->textBlocks()[0],
              styleAt(rendered, rendered.attributedString->length() - 1)->textBlocks()[0]);
}

TEST(MarkdownRendererDocument, EmptyParagraphLineEndCarriesBodyFont) {
    // The empty quote leaves a paragraph whose only character is its line end. With no other text
    // to take a font from, that character must carry the body font itself.
    auto rendered = renderMarkdown(">\n\nafter");
    EXPECT_EQ(u8(rendered.attributedString->string()), "\nafter");
    auto font = fontAt(rendered, 0);
    ASSERT_TRUE(font);
    EXPECT_EQ(*font, platform::Font::systemFont(15));
    auto attributes = rendered.attributedString->attributes(0);
    EXPECT_EQ(attributes.size(), 2u); // the font and the paragraph style, nothing else
}

TEST(MarkdownRendererDocument, LineEndDropsLinkAndCodeBackground) {
    auto rendered = renderMarkdown("see [here](https://example.com)\n\nand `code`\n\nend");
    // The text begins "see here", so the word starts at 4 and its line end is at 8. The link must
    // stop at 7, while the font carries on into the line end.
    auto linkEnd = offsetOf(rendered, "here") + 4;
    EXPECT_EQ(rendered.attributedString->string()[linkEnd], u'\n');
    EXPECT_FALSE(linkAt(rendered, linkEnd));
    EXPECT_TRUE(linkAt(rendered, linkEnd - 1));
    EXPECT_EQ(fontAt(rendered, linkEnd), fontAt(rendered, linkEnd - 1));
    auto codeEnd = offsetOf(rendered, "code") + 4;
    EXPECT_TRUE(rendered.attributedString->attribute("QuillmereInlineBackground", codeEnd - 1));
    EXPECT_FALSE(rendered.attributedString->attribute("QuillmereInlineBackground", codeEnd));
}

TEST(MarkdownRendererDocument, RenderingTwiceGivesEqualResults) {
    const char* markdown = "# Intro\n\n# Intro\n\ntext\n\n| a |\n|---|\n| b |\n";
    // One renderer is used for both passes, and the repeated title would expose heading state
    // carried over from the first.
    MarkdownRenderer renderer(Theme::standard(), std::nullopt);
    auto first = renderer.render(u16(markdown));
    auto second = renderer.render(u16(markdown));
    EXPECT_EQ(first.attributedString->string(), second.attributedString->string());
    EXPECT_EQ(first.headings, second.headings);
    ASSERT_EQ(first.tables.size(), 1u);
    // Each rendering builds its own table object, so the two results do not share one.
    EXPECT_NE(first.tables[0].table, second.tables[0].table);
}

TEST(MarkdownRendererDocument, ParsedAndTextRenderingsAgree) {
    // Front matter and a heading are both present, so the two render() overloads must agree on the
    // text and on the heading list.
    const char* markdown = "---\na: b\n---\n# Title\n\ntext";
    MarkdownRenderer renderer(Theme::standard(), std::nullopt);
    auto fromText = renderer.render(u16(markdown));
    auto fromParse = renderer.render(ParsedMarkdown(u16(markdown)));
    EXPECT_EQ(fromText.attributedString->string(), fromParse.attributedString->string());
    EXPECT_EQ(fromText.headings, fromParse.headings);
}

} // namespace
} // namespace quillmere
