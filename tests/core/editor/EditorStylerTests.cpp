/*
 * Checks the attributes that a styler gives to Markdown text, first construct by construct on
 * freshly styled strings, then on a storage that is edited and styled again. The edit tests hand
 * the segment list returned by one apply to the next, so a list belongs to one storage and to the
 * order of its edits. A storage subclass records attribute-only changes, which shows how little
 * was written as well as whether the result is right. Styling the whole text afresh is the
 * reference for the incremental results, including long runs of random edits.
 */
#include "core/editor/EditorStyler.hpp"

#include "core/editor/SyntaxSnapshot.hpp"
#include "core/layout/QuillmereLayoutManager.hpp"
#include "core/render/FontVariants.hpp"
#include "core/render/Theme.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/TextStorage.hpp"
#include "support/Fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using platform::AttributeDictionary;
using platform::Color;
using platform::Font;
using platform::FontWeight;
using platform::ParagraphStyle;
using platform::Range;
using quillmere::EditorStyler;
using quillmere::FontVariants;
using quillmere::SyntaxSnapshot;
using quillmere::Theme;
namespace AttributeName = platform::AttributeName;

namespace {

// A storage that records the range of every attribute-only change made to it.
class CountingStorage : public platform::TextStorage {
public:
    using TextStorage::TextStorage;

    // Kept in the order the changes are reported. The helpers below clear it before the step under
    // test, so what a test finds here was written by that one apply.
    std::vector<Range> attributeEdits;

protected:
    // The comparison is for equality, so a change that reports characters and attributes together
    // is not recorded. The call to the base class must stay, or the storage would no longer handle
    // its own edits.
    void edited(platform::TextStorageEditActions actions, Range range,
                std::int64_t changeInLength) override {
        if (actions == platform::TextStorageEditActions::editedAttributes)
            attributeEdits.push_back(range);
        TextStorage::edited(actions, range, changeInLength);
    }
};

std::u16string corpusText(const char* name) {
    return testsupport::readFixtureText(std::string("corpus/") + name);
}

// Points of a prefix as the editor measures it: body font, rounded up.
double measured(std::u16string_view text) {
    return std::ceil(platform::measureText(text, Theme::standard().bodyFont()).width);
}

// Gives the first occurrence in UTF-16 units, the unit that ranges use, or -1 when there is none.
// Callers that add to the result need a probe known to occur.
std::int64_t offsetOf(const std::u16string& source, std::u16string_view probe) {
    const auto found = source.find(probe);
    return found == std::u16string::npos ? -1 : static_cast<std::int64_t>(found);
}

// MARK: - What each construct looks like

struct LookCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::u16string source;
    std::u16string probe; // the look is read at the first character of its first occurrence
    // A function, so that the font is made when the test runs and can be derived from the theme
    // under test, as the bold variant of its body font is.
    std::function<Font(const Theme&)> font;
    // A pointer to member: the row names which colour of the theme is expected, not its value, so
    // a changed colour value needs no change here.
    Color Theme::*color;
    // In points and compared exactly, so a measured indent must be rounded just as the styler
    // rounds it.
    double headIndent;
    double spacingBefore;
    // False is a demand too: the test then fails if the background attribute is present. The same
    // holds for the block background.
    bool hasInlineBackground;
    bool hasBlockBackground;
};

Font system(double size, FontWeight weight) { return Font::systemFont(size, weight); }
Font mono(double size, FontWeight weight) { return Font::monospacedSystemFont(size, weight); }
Font body(const Theme& theme) { return theme.bodyFont(); }
Font boldVariant(const Font& font) {
    FontVariants variants;
    return variants.font(font, platform::FontTrait::bold);
}
// Variants nest in the order they are applied. Bold italic text expects the italic of the bold
// body font, and emphasis in a heading the italic of the heading's own font.
Font italicVariant(const Font& font) {
    FontVariants variants;
    return variants.font(font, platform::FontTrait::italic);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LookCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LookCase& c, std::ostream* out) { *out << c.name; }

class EditorStylerLookTest : public testing::TestWithParam<LookCase> {};

// Styles the whole source but reads the attributes at a single character. Two parts of one
// construct, such as a marker and its text, therefore need a row each.
TEST_P(EditorStylerLookTest, StylesTheProbeAsTheTokensSay) {
    const LookCase& c = GetParam();
    const Theme& theme = Theme::standard();
    EditorStyler styler(theme);
    const platform::AttributedString styled = styler.styled(c.source);
    const std::int64_t at = offsetOf(c.source, c.probe);
    // Has to end the test here, because a missing probe gives -1, which is no position in the
    // text.
    ASSERT_GE(at, 0) << "probe not in source";
    const AttributeDictionary attributes = styled.attributes(at);

    const Font* font = attributes.get<Font>(AttributeName::font);
    ASSERT_NE(font, nullptr);
    const Font expected = c.font(theme);
    EXPECT_EQ(*font, expected) << font->fontName() << " " << font->pointSize() << " instead of "
                               << expected.fontName() << " " << expected.pointSize();
    const Color* color = attributes.get<Color>(AttributeName::foregroundColor);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(*color, theme.*c.color);
    const auto style = attributes.get(AttributeName::paragraphStyle).paragraphStyle();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->headIndent(), c.headIndent);
    // The expected space depends on where a heading stands: level one expects 0 as the first thing
    // in the text and 4 after a paragraph, level three expects 2 after a paragraph, and a heading
    // inside a list item expects 4 even on the first line.
    EXPECT_EQ(style->paragraphSpacingBefore(), c.spacingBefore);
    EXPECT_EQ(attributes.contains(quillmere::quillmereInlineBackground), c.hasInlineBackground);
    EXPECT_EQ(attributes.contains(quillmere::quillmereBlockBackground), c.hasBlockBackground);
}

// The table is filled before main runs, because its indents come from measuring text; the fonts
// wait for the test. Choose a probe whose first occurrence is the one meant: in "Text\n\n# Title"
// the probe "Title" is found at offset 8, past the marker, while a probe "T" would read the
// paragraph at offset 0.
const LookCase lookCases[] = {
    {"PlainText", u"plain words", u"words", body, &Theme::text, 0, 0, false, false},
    {"HeadingMarkerKeepsHeadingFont", u"# Title", u"#",
     [](const Theme&) { return system(29, FontWeight::bold); }, &Theme::marker, 0, 0, false, false},
    {"HeadingText", u"# Title", u"Title", [](const Theme&) { return system(29, FontWeight::bold); },
     &Theme::text, 0, 0, false, false},
    {"HeadingAfterParagraphHasSpaceBefore", u"Text\n\n# Title", u"Title",
     [](const Theme&) { return system(29, FontWeight::bold); }, &Theme::text, 0, 4, false, false},
    {"LevelThreeHeadingHasLessSpaceBefore", u"Text\n\n### Title", u"Title",
     [](const Theme&) { return system(19, FontWeight::semibold); }, &Theme::text, 0, 2, false,
     false},
    {"StrongInHeadingIsTheHeadingFont", u"# A **bold** head", u"bold",
     [](const Theme&) { return system(29, FontWeight::bold); }, &Theme::text, 0, 0, false, false},
    {"EmphasisInHeadingIsItsItalic", u"## A *it* head", u"it",
     [](const Theme&) { return italicVariant(system(23, FontWeight::bold)); }, &Theme::text, 0, 0,
     false, false},
    {"InlineCodeInLevelOneHeading", u"# A `code` head", u"code",
     [](const Theme&) { return mono(26, FontWeight::semibold); }, &Theme::text, 0, 0, true, false},
    {"LevelSixHeadingText", u"###### Six", u"Six",
     [](const Theme&) { return system(14, FontWeight::semibold); }, &Theme::secondaryText, 0, 0,
     false, false},
    {"LevelSixHeadingMarker", u"###### Six", u"#",
     [](const Theme&) { return system(14, FontWeight::semibold); }, &Theme::marker, 0, 0, false,
     false},
    {"SetextUnderline", u"Title\n=====", u"==",
     [](const Theme&) { return system(29, FontWeight::bold); }, &Theme::marker, 0, 0, false, false},
    {"StrongText", u"a **b** c", u"b", [](const Theme& t) { return boldVariant(body(t)); },
     &Theme::text, 0, 0, false, false},
    {"StrongDelimiter", u"a **b** c", u"**", [](const Theme& t) { return boldVariant(body(t)); },
     &Theme::marker, 0, 0, false, false},
    {"BoldItalicText", u"***b***", u"b",
     [](const Theme& t) { return italicVariant(boldVariant(body(t))); }, &Theme::text, 0, 0, false,
     false},
    {"Strikethrough", u"a ~~b~~ c", u"b", body, &Theme::secondaryText, 0, 0, false, false},
    {"InlineCodeText", u"a `code` b", u"code",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::text, 0, 0, true, false},
    {"InlineCodeBacktick", u"a `code` b", u"`",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::marker, 0, 0, true, false},
    {"InlineCodeInStrongIsSemibold", u"**a `code` b**", u"code",
     [](const Theme&) { return mono(14, FontWeight::semibold); }, &Theme::text, 0, 0, true, false},
    {"InlineCodeInEmphasisDropsItalic", u"*a `code` b*", u"code",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::text, 0, 0, true, false},
    {"CodeBlockFence", u"```\ncode\n```\n", u"```",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::marker, 12, 0, false,
     true},
    {"CodeBlockText", u"```\ncode\n```\n", u"code",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::text, 12, 0, false, true},
    {"IndentedCodeInQuoteIsText", u"> ```\n> x\n> ```", u"x",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::text, 12, 0, false, true},
    {"LinkText", u"see [here](http://x.org)", u"here", body, &Theme::link, 0, 0, false, false},
    {"LinkBracket", u"see [here](http://x.org)", u"[", body, &Theme::marker, 0, 0, false, false},
    {"LinkDestination", u"see [here](http://x.org)", u"http", body, &Theme::marker, 0, 0, false,
     false},
    {"QuoteText", u"> quoted words", u"quoted", body, &Theme::secondaryText, measured(u"> "), 0,
     false, false},
    {"QuoteMarker", u"> quoted words", u">", body, &Theme::marker, measured(u"> "), 0, false,
     false},
    {"LinkInQuote", u"> a [b](c) d", u"b", body, &Theme::link, measured(u"> "), 0, false, false},
    {"ListItemHangingIndent", u"- item", u"item", body, &Theme::text, measured(u"- "), 0, false,
     false},
    {"ListMarker", u"- item", u"-", body, &Theme::accent, measured(u"- "), 0, false, false},
    {"OrderedListMarker", u"12) item", u"12)", body, &Theme::accent, measured(u"12) "), 0, false,
     false},
    {"TabIndentedItemMeasuredAsFourSpaces", u"- a\n\t- nested", u"nested", body, &Theme::text,
     measured(u"    - "), 0, false, false},
    {"TickedTaskBox", u"- [x] done", u"[x]",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::secondaryText,
     measured(u"- [x] "), 0, false, false},
    {"OpenTaskBox", u"- [ ] todo", u"[ ]",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::accent,
     measured(u"- [ ] "), 0, false, false},
    {"QuoteInListItem", u"- item\n\n  > quoted", u"quoted", body, &Theme::secondaryText,
     measured(u"  > "), 0, false, false},
    {"HeadingInListKeepsItsOwnStyle", u"- # Head", u"Head",
     [](const Theme&) { return system(29, FontWeight::bold); }, &Theme::text, 0, 4, false, false},
    {"ThematicBreak", u"a\n\n***\n", u"***", body, &Theme::marker, 0, 0, false, false},
    {"HTMLBlock", u"<div>\nx\n</div>\n", u"div",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::secondaryText, 0, 0, false,
     false},
    {"InlineHTML", u"a <b>x</b> c", u"<b>",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::secondaryText, 0, 0, false,
     false},
    {"TableCell", u"| a | b |\n|---|---|\n| c | d |\n", u"c",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::text, 0, 0, false, false},
    {"StrongInTableCellIsBoldCodeFont", u"| a | **b** |\n|---|---|\n", u"b",
     [](const Theme&) { return boldVariant(mono(14, FontWeight::regular)); }, &Theme::text, 0, 0,
     false, false},
    {"FrontMatter", u"---\ntitle: x\n---\nBody", u"title",
     [](const Theme&) { return mono(14, FontWeight::regular); }, &Theme::secondaryText, 0, 0, false,
     false},
    {"BodyAfterFrontMatter", u"---\ntitle: x\n---\nBody", u"Body", body, &Theme::text, 0, 0, false,
     false},
};

// Naming tests by row instead of by index keeps a filter for one case valid when rows are added or
// moved.
INSTANTIATE_TEST_SUITE_P(Tokens, EditorStylerLookTest, testing::ValuesIn(lookCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditorStylerTest, StrikethroughIsMarkedSingle) {
    EditorStyler styler(Theme::standard());
    const auto styled = styler.styled(u"a ~~b~~ c");
    const std::int64_t* style = styled.attributes(offsetOf(u"a ~~b~~ c", u"b"))
                                    .get<std::int64_t>(AttributeName::strikethroughStyle);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(*style, 1);
    // Plain text before the delimiters must lack the attribute altogether; a stored value of 0
    // would fail as well.
    EXPECT_FALSE(styled.attributes(0).contains(AttributeName::strikethroughStyle));
}

TEST(EditorStylerTest, BaseAttributesAreBodyFontTextColourAndPlainIndentStyle) {
    const Theme& theme = Theme::standard();
    EditorStyler styler(theme);
    const AttributeDictionary base = styler.baseAttributes();
    // Font, colour and paragraph style are the whole set. A fourth base attribute would fail here
    // and has to be added to this test on purpose.
    EXPECT_EQ(base.size(), 3u);
    EXPECT_EQ(*base.get<Font>(AttributeName::font), theme.bodyFont());
    EXPECT_EQ(*base.get<Color>(AttributeName::foregroundColor), theme.text);
    const auto style = base.get(AttributeName::paragraphStyle).paragraphStyle();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->headIndent(), 0);
    EXPECT_EQ(style->lineSpacing(), theme.lineSpacing);
    EXPECT_TRUE(style->tabStops().empty());
    // No explicit tab stops are set, so the interval alone carries the tab width: four spaces of
    // the body font, rounded up.
    EXPECT_EQ(style->defaultTabInterval(), measured(u"    "));
}

TEST(EditorStylerTest, CodeBlockStyleInsetsBothSidesAndUsesMonospacedTabs) {
    EditorStyler styler(Theme::standard());
    const auto style = styler.codeStyle();
    EXPECT_EQ(style->lineSpacing(), 3);
    EXPECT_EQ(style->firstLineHeadIndent(), 12);
    EXPECT_EQ(style->headIndent(), 12);
    // Negative where the head indents are positive: the same 12 points are taken off on the other
    // side.
    EXPECT_EQ(style->tailIndent(), -12);
    // Measured in the code font, not in the body font that the base style uses, so a tab in a code
    // block is four code characters wide.
    EXPECT_EQ(style->defaultTabInterval(),
              std::ceil(platform::measureText(u"    ", mono(14, FontWeight::regular)).width));
}

TEST(EditorStylerTest, TokensReachingOutsideTheFragmentAreDroppedWhole) {
    using Kind = quillmere::SyntaxToken::Kind;
    EditorStyler styler(Theme::standard());
    const std::u16string text = u"abcdef";
    const std::vector<quillmere::SyntaxToken> tokens = {
        {Kind::marker, Range{1, 3}},  // starts before the fragment
        {Kind::marker, Range{4, 3}},  // ends after it
        {Kind::linkText, Range{3, 2}} // inside
    };
    // Token ranges count from the start of the whole text, while the result counts from the start
    // of the fragment. The fragment covers offsets 2 to 5: the first token starts at 1, the second
    // ends at 7, and the third covers 3 to 5. Ending exactly where the fragment ends still counts
    // as inside.
    const auto fragment = styler.styledFragment(text, Range{2, 3}, tokens);
    ASSERT_EQ(fragment.string(), u"cde");
    const Theme& theme = Theme::standard();
    // This is the "c", which the first token covers. Were that token clipped to the fragment
    // instead of dropped, the marker colour would show here.
    EXPECT_EQ(*fragment.attributes(0).get<Color>(AttributeName::foregroundColor), theme.text);
    EXPECT_EQ(*fragment.attributes(1).get<Color>(AttributeName::foregroundColor), theme.link);
    EXPECT_EQ(*fragment.attributes(2).get<Color>(AttributeName::foregroundColor), theme.link);
}

// MARK: - Incremental application

// A long text of many blocks; paragraph k reads "Paragraph k has *emphasis*, `code` and
// plain words." so that edits can find their place by number.
std::u16string longText(int blocks) {
    // Each number adds a heading, a paragraph, a list of two items and a quote, with a blank line
    // after each. An edited paragraph thus has blocks of other kinds on both sides. The list text
    // is the same in each round, so finding one particular list takes the numbered quote after it.
    std::u16string text;
    for (int k = 0; k < blocks; ++k) {
        const std::u16string n = platform::utf16FromUTF8(std::to_string(k));
        text += u"## Section " + n + u"\n\n";
        text += u"Paragraph " + n + u" has *emphasis*, `code` and plain words.\n\n";
        text += u"- item one\n- item **two**\n\n";
        text += u"> quoted " + n + u"\n\n";
    }
    return text;
}

// A storage holding text styled by a full apply, with the edit record cleared.
void styleFully(EditorStyler& styler, CountingStorage& storage,
                std::vector<EditorStyler::Segment>& applied) {
    // The empty list and the missing edited range tell apply that nothing was styled before. What
    // it returns replaces the caller's list and is the starting point for the next edit.
    applied = styler.apply(SyntaxSnapshot(storage.string()), storage, {}, std::nullopt);
    storage.attributeEdits.clear();
}

// Replaces range with text and styles the result incrementally.
void editAndApply(EditorStyler& styler, CountingStorage& storage,
                  std::vector<EditorStyler::Segment>& applied, Range range,
                  std::u16string_view text) {
    // The order matters. The text changes first, the record is then cleared of anything the
    // replacement itself reported, and the snapshot is parsed from the new text, since apply
    // refuses a snapshot whose length differs from the storage's.
    storage.replaceCharacters(range, text);
    storage.attributeEdits.clear();
    // Given in offsets of the new text: the place of the edit and the length of what was inserted.
    // Deleting one unit at 40 gives an empty range at 40. The list in applied still describes the
    // text before the edit.
    const Range edited{range.location, static_cast<std::int64_t>(text.size())};
    applied = styler.apply(SyntaxSnapshot(storage.string()), storage, applied, edited);
}

// Compares unit by unit and reports only the first difference, since one wrong run would otherwise
// fail once for each of its characters. Both sides come from the same styler, so this shows that
// incremental and whole styling agree; whether the look itself is right is for the table of looks
// to show.
void expectStyledLikeWholeText(EditorStyler& styler, const platform::AttributedString& storage) {
    const platform::AttributedString whole = styler.styled(storage.string());
    ASSERT_EQ(whole.string(), storage.string());
    for (std::int64_t i = 0; i < storage.length(); ++i) {
        const AttributeDictionary stored = storage.attributes(i);
        const AttributeDictionary expected = whole.attributes(i);
        if (!(stored == expected)) {
            std::string keys;
            // Two passes are needed to name all the keys that differ: this one finds values that
            // are missing or different in the storage, the next finds keys the storage has and
            // should not have.
            for (const auto& [key, value] : expected)
                if (!(stored.get(key) == value))
                    keys += " " + key;
            for (const auto& [key, value] : stored)
                if (!expected.contains(key))
                    keys += " " + key;
            // Shows up to 20 units of text before the difference. Near the start there are fewer:
            // at offset 5 the message quotes the first five.
            const auto from = static_cast<std::size_t>(std::max<std::int64_t>(0, i - 20));
            ADD_FAILURE() << "attributes differ at " << i << " of " << storage.length() << " in"
                          << keys << ", after \""
                          << platform::utf8FromUTF16(storage.string().substr(from, i - from))
                          << "\"";
            return;
        }
    }
}

TEST(EditorStylerApplyTest, FullApplyOnPlainTextEqualsStyledText) {
    EditorStyler styler(Theme::standard());
    CountingStorage storage(longText(20), styler.baseAttributes());
    std::vector<EditorStyler::Segment> applied;
    styleFully(styler, storage, applied);
    // One entry for each segment of the snapshot, because the next apply is given this list as the
    // earlier state.
    EXPECT_EQ(applied.size(), SyntaxSnapshot(storage.string()).segments().size());
    expectStyledLikeWholeText(styler, storage);
}

TEST(EditorStylerApplyTest, RunsWithEqualAttributesShareOneDictionary) {
    // A long text holds many runs and few distinct dictionaries: each is stored once.
    EditorStyler styler(Theme::standard());
    CountingStorage storage(longText(20), styler.baseAttributes());
    std::vector<EditorStyler::Segment> applied;
    styleFully(styler, storage, applied);
    std::vector<AttributeDictionary> distinct;
    std::size_t runs = 0;
    std::size_t copies = 0; // runs whose dictionary equals an earlier one without being it
    storage.enumerateAttributes(Range{0, storage.length()},
                                [&](const AttributeDictionary& attributes, Range, bool&) {
                                    ++runs;
                                    for (const AttributeDictionary& seen : distinct) {
                                        // Equality and identity are asked separately: an equal
                                        // dictionary that is a different object counts as a copy.
                                        // The return leaves the callback for this run, so only a
                                        // dictionary not met before reaches the push_back.
                                        if (seen == attributes) {
                                            copies += seen.isIdenticalTo(attributes) ? 0 : 1;
                                            return;
                                        }
                                    }
                                    distinct.push_back(attributes);
                                });
    EXPECT_EQ(copies, 0u);
    // More than four runs for each distinct dictionary. Without this, a text whose runs all
    // differed would pass the check for copies without sharing anything.
    EXPECT_GT(runs, 4 * distinct.size());
}

TEST(EditorStylerApplyTest, FullApplyOverMatchingAttributesWritesNothing) {
    EditorStyler styler(Theme::standard());
    const std::u16string text = longText(20);
    CountingStorage storage(styler.styled(text));
    // Apply gets no earlier segments here, so it cannot skip any as unchanged. Writing nothing
    // must come from comparing the wanted attributes with those already stored.
    styler.apply(SyntaxSnapshot(text), storage, {}, std::nullopt);
    EXPECT_TRUE(storage.attributeEdits.empty());
}

TEST(EditorStylerApplyTest, InvisibleEditInLongTextWritesNothing) {
    EditorStyler styler(Theme::standard());
    CountingStorage storage(longText(300), styler.baseAttributes());
    std::vector<EditorStyler::Segment> applied;
    styleFully(styler, storage, applied);

    // "Paragraph 150 has " is 18 units, "*emphasis*, " 12, "`code` " 7 and "and " 4, which makes
    // 41. The assertion below catches a changed sentence in longText before the edit lands in the
    // wrong word.
    const std::int64_t word = offsetOf(storage.string(), u"Paragraph 150 has") + 41;
    ASSERT_EQ(storage.string().substr(static_cast<std::size_t>(word), 5), u"plain");
    editAndApply(styler, storage, applied, Range{word + 2, 0}, u"x");
    // The typed letter makes "plxain". It must already have taken the attributes of the letters
    // around it when it was inserted, since nothing is written and the result still equals a fresh
    // styling.
    EXPECT_TRUE(storage.attributeEdits.empty());
    expectStyledLikeWholeText(styler, storage);
}

TEST(EditorStylerApplyTest, VisibleEditInLongTextWritesOnlyInsideItsParagraph) {
    EditorStyler styler(Theme::standard());
    CountingStorage storage(longText(300), styler.baseAttributes());
    std::vector<EditorStyler::Segment> applied;
    styleFully(styler, storage, applied);

    // Deleting the opening '*' turns the emphasis back into plain text.
    const std::int64_t start = offsetOf(storage.string(), u"Paragraph 150 has");
    const std::int64_t star = offsetOf(storage.string(), u"Paragraph 150 has *") + 18;
    editAndApply(styler, storage, applied, Range{star, 1}, u"");
    // Worked out after the deletion, so both ends are offsets in the new text; the start lies
    // before the edit and has not moved. The long probe is needed because only the number in the
    // quote tells this list from the others.
    const Range paragraph{
        start, offsetOf(storage.string(), u"- item one\n- item **two**\n\n> quoted 150") - start};

    // At least one write is needed to take the italic and the marker colour away. The upper bound
    // fails if apply writes character by character or rewrites unrelated runs.
    EXPECT_GE(storage.attributeEdits.size(), 1u);
    EXPECT_LE(storage.attributeEdits.size(), 3u);
    for (Range edit : storage.attributeEdits)
        EXPECT_TRUE(paragraph.contains(edit)) << edit << " outside " << paragraph;
    expectStyledLikeWholeText(styler, storage);
}

TEST(EditorStylerApplyTest, EditInSecondOfThreeParagraphsRestylesOnlyTheSecond) {
    EditorStyler styler(Theme::standard());
    CountingStorage storage(u"First *one*.\n\nSecond *two*.\n\nThird *three*.\n",
                            styler.baseAttributes());
    std::vector<EditorStyler::Segment> applied;
    styleFully(styler, storage, applied);
    // Probes show whether a segment was styled again: a restyle would wipe them.
    const AttributeDictionary probe{{"Probe", 1}};
    // Put on after the full styling, so apply knows nothing of these attributes and their survival
    // means that the segment was not written.
    storage.addAttributes(probe, Range{0, 5});
    const std::int64_t third = offsetOf(storage.string(), u"Third");
    storage.addAttributes(probe, Range{third, 5});

    // Turns "*two*" into "***two*", which changes the second paragraph and moves the third by two
    // units.
    editAndApply(styler, storage, applied, Range{offsetOf(storage.string(), u"two"), 0}, u"**");
    EXPECT_TRUE(storage.attributes(0).contains("Probe"));
    EXPECT_TRUE(storage.attributes(third + 2).contains("Probe")); // moved by the insertion
    const std::int64_t second = offsetOf(storage.string(), u"Second");
    EXPECT_FALSE(storage.attributes(second).contains("Probe"));
    ASSERT_EQ(applied.size(), 3u);
    // Although the third segment is not styled again, its range must follow the text, or the next
    // apply would compare it at the wrong place.
    EXPECT_EQ(applied[2].range.location, third + 2);
}

TEST(EditorStylerApplyTest, EditedRangeForcesRestyleOfUnchangedSignature) {
    // Text typed with the wrong attributes but a segment whose signature and place came out
    // the same: the edited range alone tells apply that the segment must be styled again.
    EditorStyler styler(Theme::standard());
    CountingStorage storage(u"alpha\n\nbeta\n", styler.baseAttributes());
    std::vector<EditorStyler::Segment> applied;
    styleFully(styler, storage, applied);
    // Covers "alpha", the blank line and "beta", so both paragraphs start out with the probe.
    storage.addAttributes(AttributeDictionary{{"Probe", 1}}, Range{0, 11});

    // The text has not changed, so the new snapshot has the same segments as the list. The range
    // names the "e" of "beta", which is why only the second paragraph loses its probe.
    applied = styler.apply(SyntaxSnapshot(storage.string()), storage, applied, Range{8, 1});
    EXPECT_TRUE(storage.attributes(0).contains("Probe"));
    EXPECT_FALSE(storage.attributes(8).contains("Probe"));
}

TEST(EditorStylerApplyTest, EditAtTheEndRestylesAnEarlierBlockItChanges) {
    // A link reference definition typed at the end turns a bracketed word at the start into a
    // link: the first segment changes although the edit lies far after it.
    EditorStyler styler(Theme::standard());
    // Sections follow the first line so that many unchanged segments lie between it and the edit.
    // The text ends with a blank line, which the definition needs: it cannot interrupt a
    // paragraph.
    CountingStorage storage(u"See [foo] here.\n\n" + longText(50), styler.baseAttributes());
    std::vector<EditorStyler::Segment> applied;
    styleFully(styler, storage, applied);
    // Offset 5 is the "f" of "foo", just inside the bracket.
    const AttributeDictionary before = storage.attributes(5);

    editAndApply(styler, storage, applied, Range{storage.length(), 0}, u"[foo]: /url\n");
    // The edited range covers only the new last line, so this change can be found only by
    // comparing the earlier segments with the new ones.
    EXPECT_FALSE(storage.attributes(5) == before);
    expectStyledLikeWholeText(styler, storage);
}

TEST(EditorStylerApplyTest, SnapshotOfAnotherLengthIsRefused) {
    EditorStyler styler(Theme::standard());
    const std::u16string text = u"# Title\n\nSome *text*.\n";
    CountingStorage storage(text, styler.baseAttributes());
    std::vector<EditorStyler::Segment> applied;
    styleFully(styler, storage, applied);
    // Back to the plain look, so that any styling apply did after all would have something to
    // write and would show in the record.
    storage.setAttributes(styler.baseAttributes(), Range{0, storage.length()});
    storage.attributeEdits.clear();

    const SyntaxSnapshot shorter(text.substr(0, text.size() - 1));
    // The snapshot is one unit shorter than the storage, as when the text changed after it was
    // parsed. Apply must then leave the storage alone and give back the earlier list unchanged, so
    // that the caller can pass it on with the next snapshot.
    const auto result = styler.apply(shorter, storage, applied, Range{0, 1});
    EXPECT_TRUE(storage.attributeEdits.empty());
    ASSERT_EQ(result.size(), applied.size());
    for (std::size_t k = 0; k < result.size(); ++k) {
        EXPECT_EQ(result[k].range, applied[k].range);
        EXPECT_EQ(result[k].signature, applied[k].signature);
    }
}

TEST(EditorStylerApplyTest, EmptyTextHasNoSegmentsAndWritesNothing) {
    EditorStyler styler(Theme::standard());
    CountingStorage storage;
    // An empty text gives an empty list, not one segment of length 0.
    const auto result = styler.apply(SyntaxSnapshot(u""), storage, {}, std::nullopt);
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(storage.attributeEdits.empty());
}

// MARK: - Random edits over the corpus

// A random edit that never splits a surrogate pair.
struct RandomEdit {
    Range range;
    std::u16string text;
};

// True when the unit at the offset is a low surrogate, 0xDC00 to 0xDFFF, which the mask reduces to
// 0xDC00. U+1F600 is stored as D83D DE00, so an offset that points at DE00 lies inside the pair.
// The start and the end of the text never split one.
bool splitsPair(const std::u16string& text, std::int64_t offset) {
    return offset > 0 && offset < static_cast<std::int64_t>(text.size()) &&
           (text[static_cast<std::size_t>(offset)] & 0xFC00) == 0xDC00;
}

RandomEdit randomEdit(const std::u16string& text, std::mt19937& random) {
    // Markers that open, close or break a construct stand beside letters, white space, a CRLF and
    // a surrogate pair. A single one of them, such as a fence, can change how all the text after
    // it is parsed.
    static const std::u16string snippets[] = {u"",
                                              u"x",
                                              u" ",
                                              u"\n",
                                              u"\n\n",
                                              u"*",
                                              u"**",
                                              u"_",
                                              u"`",
                                              u"```\n",
                                              u"~~",
                                              u"# ",
                                              u"## ",
                                              u"> ",
                                              u"- ",
                                              u"1. ",
                                              u"- [ ] ",
                                              u"[a](b)",
                                              u"<div>",
                                              u"|",
                                              u"---\n",
                                              u"\t",
                                              u"    ",
                                              u"\u00e9",
                                              u"\r\n",
                                              u"| a | b |\n|---|---|\n",
                                              u"Title\n===\n",
                                              u"\U0001F600"};
    const auto length = static_cast<std::int64_t>(text.size());
    std::uniform_int_distribution<std::int64_t> place(0, length);
    std::int64_t location = place(random);
    // About three edits in four only insert. The rest remove 0 to 12 units, cut off at the end of
    // the text.
    std::int64_t end = std::min(length, location + std::uniform_int_distribution<std::int64_t>(
                                                       0, random() % 4 == 0 ? 12 : 0)(random));
    // The start moves back and the end forward, so a pair that is touched is removed whole. An
    // insertion between the halves at 5 becomes a replacement of 4 to 6.
    if (splitsPair(text, location))
        --location;
    if (splitsPair(text, end))
        ++end;
    // The empty snippet turns an edit into a deletion, or into no change at all when the range is
    // empty too; apply has to cope with both.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(snippets) - 1);
    return {Range{location, end - location}, snippets[pick(random)]};
}

struct CorpusSlice {
    const char* file;
    std::size_t from; // UTF-16 offset, moved back to a line start
    // Counted from the start after it was moved back; substr takes what is left when the corpus
    // ends sooner.
    std::size_t length;
};

void PrintTo(const CorpusSlice& slice, std::ostream* out) {
    *out << slice.file << " from " << slice.from;
}

class EditorStylerRandomEditTest : public testing::TestWithParam<std::tuple<CorpusSlice, int>> {};

TEST_P(EditorStylerRandomEditTest, IncrementalStylingMatchesWholeTextStyling) {
    const auto& [slice, seed] = GetParam();
    const std::u16string corpus = corpusText(slice.file);
    ASSERT_FALSE(corpus.empty());
    // Without the limit, a fixture shorter than the offset would make substr throw. The loop then
    // goes back to just after a line break, so the slice does not begin in the middle of a line.
    std::size_t from = std::min(slice.from, corpus.size());
    while (from > 0 && corpus[from - 1] != u'\n')
        --from;
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));

    EditorStyler styler(Theme::standard());
    CountingStorage storage(corpus.substr(from, slice.length), styler.baseAttributes());
    std::vector<EditorStyler::Segment> applied;
    styleFully(styler, storage, applied);
    // The edits pile up on one storage and one list, so a wrong entry left by one step can also
    // surface in a later one. Comparing after each step points to the edit where the difference
    // first shows.
    for (int step = 0; step < 60; ++step) {
        const RandomEdit edit = randomEdit(storage.string(), random);
        editAndApply(styler, storage, applied, edit.range, edit.text);
        SCOPED_TRACE("step " + std::to_string(step));
        expectStyledLikeWholeText(styler, storage);
        // The helper's failure ends only the helper, so the loop has to stop itself; the steps
        // after it would mostly report the same damage again.
        if (HasFailure())
            return;
    }
}

const CorpusSlice corpusSlices[] = {
    {"gfm-examples.txt", 0, 3000},      {"gfm-examples.txt", 60000, 4000},
    {"gfm-examples.txt", 150000, 4000}, {"gfm-extensions.txt", 0, 6000},
    {"gfm-regressions.txt", 0, 6000},
};

// Names from the slice and the seed ("gfm_examples_from60000_seed2"), so that a test keeps its
// name when slices are added or reordered.
std::string sliceTestName(const testing::TestParamInfo<std::tuple<CorpusSlice, int>>& info) {
    // The name carries the offset as written in the table, not the line start it is moved back to,
    // and leaves out the length. Two slices of one file therefore need different offsets, because
    // test names must be unique.
    const auto& [slice, seed] = info.param;
    std::string name(slice.file);
    name = name.substr(0, name.rfind('.'));
    // Parameter names may hold only letters, digits and underscores, so "gfm-examples" becomes
    // "gfm_examples". The cast is needed because isalnum is undefined for negative values, which a
    // plain char can have.
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name + "_from" + std::to_string(slice.from) + "_seed" + std::to_string(seed);
}

// Five slices with three seeds each make fifteen tests.
INSTANTIATE_TEST_SUITE_P(Corpus, EditorStylerRandomEditTest,
                         testing::Combine(testing::ValuesIn(corpusSlices),
                                          testing::Values(1, 2, 3)),
                         sliceTestName);

// MARK: - Random edits around fences in lists and quotes

// Fences opened and closed inside list items and quotes, with blocks right after them: a fence
// left open ends with its container, where the next block starts.
const char16_t fencesInContainers[] = u"- item\n- ```\n  code\n# Heading\n\n"
                                      u"> ```\n> quoted\nlazy\n\n"
                                      u"1. one\n   ~~~\n   x\n   ~~~\n## Next\n\n"
                                      u"> - a\n>   ```\n>   b\n\ntext *x*\n"
                                      u"- > ```\n  > c\n- d\n";

// Works like randomEdit, but needs no care for surrogate pairs: the starting text and the snippets
// are all ASCII, so none can arise.
RandomEdit fenceEdit(const std::u16string& text, std::mt19937& random) {
    // Fences come bare, indented and behind quote or list markers, so an insertion can open or
    // close one at different container depths. The lone markers and spaces move lines into or out
    // of a container around a fence.
    static const std::u16string snippets[] = {
        u"",      u"x",       u"\n",      u"\n\n",    u"```",       u"```\n",
        u"~~~\n", u"  ```\n", u"> ```\n", u"- ```\n", u">   ```\n", u"> ",
        u"- ",    u"1. ",     u"  ",      u"# ",      u"`",         u"\t"};
    const auto length = static_cast<std::int64_t>(text.size());
    const std::int64_t location = std::uniform_int_distribution<std::int64_t>(0, length)(random);
    // About one edit in three may remove text, at most 6 units: enough to take out a fence or a
    // container marker while leaving the lines around it.
    const std::int64_t end =
        std::min(length, location + std::uniform_int_distribution<std::int64_t>(
                                        0, random() % 3 == 0 ? 6 : 0)(random));
    std::uniform_int_distribution<std::size_t> pick(0, std::size(snippets) - 1);
    return {Range{location, end - location}, snippets[pick(random)]};
}

class EditorStylerFenceEditTest : public testing::TestWithParam<int> {};

TEST_P(EditorStylerFenceEditTest, IncrementalStylingMatchesWholeTextStyling) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(GetParam()));
    EditorStyler styler(Theme::standard());
    CountingStorage storage(fencesInContainers, styler.baseAttributes());
    std::vector<EditorStyler::Segment> applied;
    styleFully(styler, storage, applied);
    // Forty edits on the same storage, each styled from the list the one before returned, so
    // fences opened in one step meet containers changed in another.
    for (int step = 0; step < 40; ++step) {
        const RandomEdit edit = fenceEdit(storage.string(), random);
        editAndApply(styler, storage, applied, edit.range, edit.text);
        SCOPED_TRACE("step " + std::to_string(step));
        expectStyledLikeWholeText(styler, storage);
        if (HasFailure())
            return;
    }
}

// The end of testing::Range is not included: the seeds are 1 to 16, one test each.
INSTANTIATE_TEST_SUITE_P(Seeds, EditorStylerFenceEditTest, testing::Range(1, 17));

} // namespace
