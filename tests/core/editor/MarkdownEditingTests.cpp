/*
 * Checks the commands that edit Markdown text: line breaks in lists and quotes, indentation,
 * wrapping in markers, links and headings, and the list prefix parsing. A command gets the text
 * and a selection and gives back an edit, made of a range to replace, its replacement and the
 * selection to set afterwards, or no edit. The table tests split a marked string with unmark, run
 * the command, and let outcome apply the edit and put the marks back for comparison. Two
 * randomized tests at the end have no expected texts and check rules that must hold for whatever
 * edit comes back.
 */
#include "core/editor/MarkdownEditing.hpp"

#include "platform/foundation/Unicode.hpp"
#include "support/Fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>

using quillmere::MarkdownEditing;
using Edit = MarkdownEditing::Edit;
using Block = MarkdownEditing::Block;
using IndentDirection = MarkdownEditing::IndentDirection;
using platform::Range;

namespace {

// Texts in the tables carry their selection inline: a caret as U+2038 (‸), a selection between
// « and ». The same notation shows a text after an edit, so every case reads as before → after.
constexpr char16_t caretMark = u'\u2038';
constexpr char16_t selectionStart = u'\u00ab';
constexpr char16_t selectionEnd = u'\u00bb';

// The selection counts UTF-16 units of the bare text, as if the marks had never been there.
struct Marked {
    std::u16string text;
    Range selection;
};

// Offsets are taken from the text built so far, so the marks themselves do not count: "a «b» c"
// becomes "a b c" with location 2 and length 1. The closing mark computes the length from the
// stored location, so the opening mark must come first. The three mark characters cannot be used
// as content in a table.
Marked unmark(std::u16string_view marked) {
    Marked result;
    for (char16_t unit : marked) {
        const auto here = static_cast<std::int64_t>(result.text.size());
        if (unit == caretMark) {
            result.selection = {here, 0};
        } else if (unit == selectionStart) {
            result.selection.location = here;
        } else if (unit == selectionEnd) {
            result.selection.length = here - result.selection.location;
        } else {
            result.text += unit;
        }
    }
    return result;
}

// The inverse of unmark. A selection of length 0 is shown as a caret, whether it was written that
// way or shrank to nothing in an edit.
std::u16string mark(std::u16string text, Range selection) {
    if (selection.length == 0) {
        text.insert(static_cast<std::size_t>(selection.location), 1, caretMark);
    } else {
        // The closing mark goes in first because an insertion at the start would shift the end by
        // one unit.
        text.insert(static_cast<std::size_t>(selection.max()), 1, selectionEnd);
        text.insert(static_cast<std::size_t>(selection.location), 1, selectionStart);
    }
    return text;
}

// The range must start inside the text or at its end, since std::u16string::replace throws for a
// start beyond it. A length that runs past the end is silently cut there, so this function cannot
// reveal such a range.
std::u16string apply(const std::u16string& text, const Edit& edit) {
    std::u16string result = text;
    result.replace(static_cast<std::size_t>(edit.range.location),
                   static_cast<std::size_t>(edit.range.length), edit.replacement);
    return result;
}

// The marked text after the edit, or "no edit".
std::string outcome(const std::u16string& text, const std::optional<Edit>& edit) {
    // No edit differs from an edit that changes nothing: setting level 0 on "plain" is expected to
    // give "plain‸", while a new line after "plain" is expected to give "no edit".
    if (!edit)
        return "no edit";
    // The edit's selection is in positions of the changed text, so the marks can go in only after
    // the replacement.
    return platform::utf8FromUTF16(mark(apply(text, *edit), edit->selection));
}

std::string utf8(std::u16string_view text) { return platform::utf8FromUTF16(text); }

} // namespace

TEST(MarkdownEditing, ParseListPrefix) {
    struct Case {
        std::u16string line, lead;
        std::optional<std::u16string> bullet;
        std::optional<std::int64_t> number;
        std::optional<char16_t> delimiter;
        bool task;
        std::int64_t length;
    };
    // The length covers the lead, the marker, the task box and the blank after each. For "  * [x]
    // done" that is 2 + 2 + 4 = 8. A task box needs a blank or the line's end behind it: "- [ ]"
    // is a task of length 5, but "- [x]done" is a plain bullet of length 2. A number may have nine
    // digits, while ten leave no prefix at all.
    const Case cases[] = {
        {u"- item", u"", u"-", {}, {}, false, 2},
        {u"  * [x] done", u"  ", u"*", {}, {}, true, 8},
        {u"> 12) step", u"> ", {}, 12, u')', false, 6},
        {u"-", u"", u"-", {}, {}, false, 1},
        {u"- [ ]", u"", u"-", {}, {}, true, 5},
        {u"- [x]done", u"", u"-", {}, {}, false, 2},
        {u"1234567890. text", u"", {}, {}, {}, false, 0},
        {u"123456789. text", u"", {}, 123456789, u'.', false, 11},
        {u"1.5 kg", u"", {}, {}, {}, false, 0},
        {u">> quoted", u">> ", {}, {}, {}, false, 3},
        {u"\t+\t[X]\tx", u"\t", u"+", {}, {}, true, 7},
        {u"**bold**", u"", {}, {}, {}, false, 0},
        {u"12", u"", {}, {}, {}, false, 0}, // the line ends before a delimiter
        {u"3.", u"", {}, 3, u'.', false, 2},
        {u"- [y] x", u"", u"-", {}, {}, false, 2},
        {u"", u"", {}, {}, {}, false, 0},
    };
    for (const auto& c : cases) {
        const auto p = MarkdownEditing::parseListPrefix(c.line);
        const MarkdownEditing::ListPrefix expected{c.lead,      c.bullet, c.number,
                                                   c.delimiter, c.task,   c.length};
        EXPECT_EQ(p, expected) << utf8(c.line);
    }
}

TEST(MarkdownEditing, ListPrefixText) {
    // A line without a bullet or number still has a prefix if it has a lead, so "    more text"
    // gives its four spaces. The task box is returned as it stands in the line.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"  - [ ] task", u"  - [ ] "},
        {u"> quote", u"> "},
        {u"    more text", u"    "},
        {u"plain", u""},
        {u"- a\r\n", u"- "},
        {u"- \u2028", u"- "},
        {u"3. \u000b\u000c\u0085", u"3. "}, // every terminator is removed before parsing
        {u"-\r\n", u"-"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(MarkdownEditing::listPrefixText(line), expected) << utf8(line);
}

TEST(MarkdownEditing, Newline) {
    struct Case {
        std::u16string before;
        Block block;
        std::string after;
    };
    // The new line repeats the lead and bullet, counts a number up by one and clears a ticked task
    // box. A quote mark gets a space after it even where the line had none, as in ">quote". When
    // an item is emptied after a lone CR, as in "- a\r- ‸\nb", removing "- " would leave the caret
    // at 4, between CR and LF, so it is expected at 3, before the pair.
    const Case cases[] = {
        {u"- item‸", Block::text, "- item\n- ‸"},
        {u"  * [x] done‸", Block::text, "  * [x] done\n  * [ ] ‸"},
        {u"> 9. step‸", Block::text, "> 9. step\n> 10. ‸"},
        {u"7) x‸", Block::text, "7) x\n8) ‸"},
        {u"9. x‸", Block::text, "9. x\n10. ‸"},
        {u"0) x‸", Block::text, "0) x\n1) ‸"},
        {u"999999999. x‸", Block::text, "999999999. x\n1000000000. ‸"},
        {u">quote‸", Block::text, ">quote\n> ‸"},
        {u"> > a‸", Block::text, "> > a\n> > ‸"},
        {u"  text‸", Block::text, "  text\n  ‸"},
        {u"- it‸em", Block::text, "- it\n- ‸em"},
        {u"- «ab»", Block::text, "- \n- ‸"}, // the selected text is dropped
        {u"a\n- b‸\nc", Block::text, "a\n- b\n- ‸\nc"},
        {u"- a‸\r\nb", Block::text, "- a\n- ‸\r\nb"},
        // Empty items and quote lines end there, without a line break.
        {u"- ‸", Block::text, "‸"},
        {u"- [x] ‸", Block::text, "‸"},
        {u"3.‸", Block::text, "‸"},
        {u"> ‸", Block::text, "‸"},
        {u">‸", Block::text, "‸"},
        {u"> > ‸", Block::text, "‸"},
        {u"x\r\n- ‸\r\ny", Block::text, "x\r\n‸\r\ny"},
        {u"- a\r- ‸\nb", Block::text, "- a‸\r\nb"}, // the emptied line joins CR and LF
        {u"   ‸", Block::text, "no edit"},
        {u"plain‸", Block::text, "no edit"},
        {u"-‸ item", Block::text, "no edit"}, // caret inside the prefix
        {u"‸", Block::text, "no edit"},
        // Code keeps its indentation and nothing else.
        {u"    let x‸", Block::code, "    let x\n    ‸"},
        {u"\tx‸", Block::code, "\tx\n\t‸"},
        {u"  ‸  let x", Block::code, "no edit"},
        {u"let x‸", Block::code, "no edit"},
        {u"- item‸", Block::code, "no edit"},
        {u"  - item‸", Block::code, "  - item\n  ‸"},
    };
    for (const auto& c : cases) {
        const Marked m = unmark(c.before);
        // No line break is passed here, so the default "\n" is what the table expects, even in
        // texts that use "\r\n" elsewhere.
        EXPECT_EQ(outcome(m.text, MarkdownEditing::newline(m.text, m.selection, c.block)), c.after)
            << utf8(c.before);
    }
}

TEST(MarkdownEditing, NewlineWritesTheGivenLineBreak) {
    struct Case {
        std::u16string before;
        Block block;
        std::u16string lineBreak;
        std::string after;
    };
    // The given break goes only between the old line and the new one, and breaks already in the
    // text stay as they are. An empty item that ends its list inserts no break, so there the
    // argument has no effect on the result.
    const Case cases[] = {
        {u"- a‸\r\nb", Block::text, u"\r\n", "- a\r\n- ‸\r\nb"},
        {u"x\r\n> quote‸\r\n", Block::text, u"\r\n", "x\r\n> quote\r\n> ‸\r\n"},
        {u"- [ ] a\r\n- [x] b‸\r\n", Block::text, u"\r\n", "- [ ] a\r\n- [x] b\r\n- [ ] ‸\r\n"},
        // A caret between the CR and the LF stands before the pair.
        {u"- a\r‸\nb", Block::text, u"\r\n", "- a\r\n- ‸\r\nb"},
        {u"1. one‸\r", Block::text, u"\r", "1. one\r2. ‸\r"},
        {u"    let x‸\r\n", Block::code, u"\r\n", "    let x\r\n    ‸\r\n"},
        {u"x\r\n- ‸\r\ny", Block::text, u"\r\n", "x\r\n‸\r\ny"},
    };
    for (const auto& c : cases) {
        const Marked m = unmark(c.before);
        EXPECT_EQ(
            outcome(m.text, MarkdownEditing::newline(m.text, m.selection, c.block, c.lineBreak)),
            c.after)
            << utf8(c.before);
    }
}

TEST(MarkdownEditing, Indent) {
    struct Case {
        std::u16string before;
        IndentDirection direction;
        std::string after;
    };
    constexpr auto in = IndentDirection::indent;
    constexpr auto out = IndentDirection::outdent;
    // Indenting puts four spaces before a line, and outdenting takes away one tab or up to four
    // spaces, so six spaces leave two and a space run stops at a tab. In "«x😀\n  »  y" the second
    // line starts at 4 and the selection ends at 6. Moving that end back by all four removed
    // spaces would give 2, inside the emoji's surrogate pair, so it stops at 4.
    const Case cases[] = {
        {u"- a‸", in, "    - a‸"},
        {u"-‸", in, "    -‸"},
        {u"text‸", in, "no edit"}, // a caret indents only list items
        {u"‸", in, "no edit"},
        {u"- a\n- b‸", in, "- a\n    - b‸"},
        {u"«a\n\nb»", in, "    «a\n\n    b»"},         // the empty line stays empty
        {u"«a\n  \nb»", in, "    «a\n      \n    b»"}, // a line of blanks is content
        {u"«a\n\u000b\nb»", in, "    «a\n\u000b\n    b»"},
        {u"«a\n»b", in, "    «a\n»b"}, // a selection ending after a terminator
        {u"x«a\r\nb»y", in, "    x«a\r\n    b»y"},
        {u"\tx‸", out, "x‸"},
        {u"      x‸", out, "  x‸"},
        {u" ‸ x", out, "‸x"}, // the caret never leaves its line on the left
        {u"  \tx‸", out, "\tx‸"},
        {u"\t  x‸", out, "  x‸"},
        {u"x‸", out, "no edit"},
        {u"> x‸", out, "no edit"},
        {u"‸", out, "no edit"},
        {u"«    a\n  b»", out, "«a\nb»"},
        {u"  «a\n    b\nc»", out, "«a\nb\nc»"},
        {u"a\n  b‸\nc", out, "a\nb‸\nc"},
        // An end among the removed spaces of its line goes to where they were, not back by all
        // of them into the line above.
        {u"«x😀\n  »  y", out, "«x😀\n»y"},
        {u"«ab\r\n   » y", out, "«ab\r\n»y"},
        {u"«a\n    b\n  »  c", out, "«a\nb\n»c"},
        // Blanks removed after a lone CR join it and the LF into one line break; the caret
        // stays before the pair.
        {u"a\r    ‸\nb", out, "a‸\r\nb"},
    };
    for (const auto& c : cases) {
        const Marked m = unmark(c.before);
        EXPECT_EQ(outcome(m.text, MarkdownEditing::indent(m.text, m.selection, c.direction)),
                  c.after)
            << utf8(c.before);
    }
}

TEST(MarkdownEditing, ToggleWrap) {
    struct Case {
        std::u16string before, marker;
        std::string after;
    };
    // The length of a star run tells its meaning: one is italic, two bold, three both. So "*" on
    // "**‸**" adds a star to each side, while on three stars it takes one away. Markers are found
    // just outside the selection or just inside it, but must stand on both sides, so "«*a»" is
    // wrapped again. In the last case the removal leaves the selection at 1 with length 1, and its
    // start moves to 0 so as not to split the CR LF.
    const Case cases[] = {
        {u"*‸*", u"*", "‸"},
        {u"**‸**", u"*", "***‸***"}, // italic sees through bold
        {u"**‸**", u"**", "‸"},
        {u"«**a**»", u"**", "«a»"},
        {u"«****»", u"**", "‸"}, // markers alone, nothing between them
        {u"«*a*»", u"*", "«a»"},
        {u"«**a**»", u"*", "*«**a**»*"},
        {u"«***a***»", u"*", "«**a**»"},
        {u"**«a»**", u"**", "«a»"},
        {u"***«a»***", u"*", "**«a»**"},
        {u"***«a»***", u"**", "*«a»*"},
        {u"****«a»****", u"*", "***«a»***"}, // runs longer than 3 count as 3
        {u"«a»", u"**", "**«a»**"},
        {u"«a»", u"~~", "~~«a»~~"},
        {u"~~«a»~~", u"~~", "«a»"},
        {u"«~~a~~»", u"~~", "«a»"},
        {u"~«a»~", u"~~", "~~~«a»~~~"},
        {u"`«a»`", u"`", "«a»"},
        {u"x‸", u"`", "x`‸`"},
        {u"‸", u"**", "**‸**"},
        {u"«*a»", u"*", "*«*a»*"},
        {u"«a*»", u"*", "*«a*»*"},
        {u"‸", u"", "‸"},
        {u"\r*‸*\n", u"*", "‸\r\n"}, // the removed stars join CR and LF
        {u"\r«*\n*»", u"*", "«\r\n»"},
    };
    for (const auto& c : cases) {
        const Marked m = unmark(c.before);
        EXPECT_EQ(outcome(m.text, MarkdownEditing::toggleWrap(m.text, m.selection, c.marker)),
                  c.after)
            << utf8(c.before) << " with " << utf8(c.marker);
    }
}

TEST(MarkdownEditing, InsertLink) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"‸", "[«text»](url)"},
        {u"«example»", "[example](«url»)"},
        {u"«https://x.org»", "[«text»](https://x.org)"},
        {u"«http://x»", "[«text»](http://x)"},
        {u"«HTTP://x»", "[HTTP://x](«url»)"},
        {u"a «b» c", "a [b](«url») c"},
    };
    for (const auto& [before, after] : cases) {
        const Marked m = unmark(before);
        EXPECT_EQ(outcome(m.text, MarkdownEditing::insertLink(m.text, m.selection)), after)
            << utf8(before);
    }
}

TEST(MarkdownEditing, SetHeading) {
    struct Case {
        int level;
        std::u16string before;
        std::string after;
    };
    // Asking for the level a line already has removes the heading, and so does level 0 or below. A
    // heading is one to six hashes followed by a space or the line's end, so "#Title", "####### x"
    // and a hash with a tab count as plain text and get new hashes in front. Changing the level
    // also reduces several spaces after the hashes to one.
    const Case cases[] = {
        {2, u"## Title‸", "Title‸"},
        {3, u"## Title‸", "### Title‸"},
        {1, u"#Title‸", "# #Title‸"},
        {0, u"# Title‸", "Title‸"},
        {2, u"##‸", "‸"},
        {0, u"plain‸", "plain‸"},
        {-1, u"## x‸", "x‸"},
        {7, u"x‸", "####### x‸"},
        {1, u"####### x‸", "# ####### x‸"},
        {2, u"#\tx‸", "## #\tx‸"},
        {1, u"##   x‸", "# x‸"},
        {0, u"‸## Title", "‸Title"}, // the caret stays on its line
        {1, u"a\r\n## T‸\r\nb", "a\r\n# T‸\r\nb"},
        {2, u"p«ar\nt»wo", "## p‸ar\ntwo"}, // uses the location only,
        {1, u"a\r#‸\nb", "a‸\r\nb"},        // the emptied line joins CR and LF
    };
    for (const auto& c : cases) {
        const Marked m = unmark(c.before);
        EXPECT_EQ(outcome(m.text, MarkdownEditing::setHeading(c.level, m.text, m.selection)),
                  c.after)
            << c.level << " on " << utf8(c.before);
    }
}

namespace {

std::u16string corpusText(const char* name) {
    return testsupport::readFixtureText(std::string("corpus/") + name);
}

// A caret right after the last unit is inside, so the end may equal the length.
bool inside(Range range, std::int64_t length) {
    return range.location >= 0 && range.length >= 0 && range.max() <= length;
}

} // namespace

// Any command at any place of real Markdown gives an edit that fits the text, after which the
// selection lies inside the new text.
TEST(MarkdownEditing, RandomEditsKeepSelectionInsideText) {
    // The empty check comes before the extra text is appended, because afterwards the text could
    // not be empty and a fixture without content would go unnoticed.
    std::u16string text = corpusText("gfm-examples.txt").substr(0, 20000);
    ASSERT_FALSE(text.empty());
    text += u"\r\n- [x] a\r> b\u2028c\u2029\t1) \u00e9\U0001F600 **x** `y` ~~z~~\n";
    // The fixed seed makes a failing round repeatable, though the distributions may draw other
    // values with another standard library.
    std::mt19937 random(7);
    const auto size = static_cast<std::int64_t>(text.size());
    const std::u16string_view markers[] = {u"**", u"*", u"~~", u"`"};
    for (int round = 0; round < 4000; ++round) {
        const std::int64_t location = std::uniform_int_distribution<std::int64_t>(0, size)(random);
        // The upper bound keeps the selection within the text, and at the very end it is 0. Every
        // third round is forced to a caret, which many commands treat differently from a
        // selection.
        const std::int64_t length = std::uniform_int_distribution<std::int64_t>(
                                        0, std::min<std::int64_t>(40, size - location))(random) *
                                    (round % 3 == 0 ? 0 : 1);
        const Range selection{location, length};
        std::optional<Edit> edit;
        // The divisors 7, 3, 4 and 8 share no factor with 7 beyond itself, so each command meets
        // carets and selections, wrapping meets all four markers, and headings get every level
        // from 0 to 7. The edits are not applied, so each round starts from the same text.
        switch (round % 7) {
        case 0:
            edit = MarkdownEditing::newline(text, selection, Block::text);
            break;
        case 1:
            edit = MarkdownEditing::newline(text, selection, Block::code);
            break;
        case 2:
            edit = MarkdownEditing::indent(text, selection, IndentDirection::indent);
            break;
        case 3:
            edit = MarkdownEditing::indent(text, selection, IndentDirection::outdent);
            break;
        case 4:
            edit = MarkdownEditing::toggleWrap(text, selection, markers[round % 4]);
            break;
        case 5:
            edit = MarkdownEditing::insertLink(text, selection);
            break;
        default:
            edit = MarkdownEditing::setHeading(round % 8, text, selection);
            break;
        }
        if (!edit)
            continue;
        ASSERT_TRUE(inside(edit->range, size)) << "round " << round;
        // The new length is computed without building the text, which is right only because the
        // range was checked first. Replacing 3 units of 100 by 5 gives 102.
        const auto newLength =
            size - edit->range.length + static_cast<std::int64_t>(edit->replacement.size());
        ASSERT_TRUE(inside(edit->selection, newLength)) << "round " << round;
    }
}

namespace {

// Small texts from pieces that the commands react to, with surrogate pairs, lone surrogates and
// every kind of line break beside them, so that removals and insertions meet them often.
std::u16string randomText(std::mt19937& random) {
    // Neighbouring pieces can merge into something new: a lone high surrogate before a lone low
    // one forms a pair, and "\r" before "\n" forms one line break.
    static const std::u16string pieces[] = {u"a",
                                            u" ",
                                            u"    ",
                                            u"\t",
                                            u"\n",
                                            u"\r",
                                            u"\r\n",
                                            u"\U0001F600",
                                            u"*",
                                            u"**",
                                            u"~~",
                                            u"`",
                                            u"#",
                                            u"## ",
                                            u"- ",
                                            u"> ",
                                            u"1. ",
                                            u"[x] ",
                                            u"é",
                                            u"\u2028",
                                            u"\u2029",
                                            std::u16string(1, u'\xD83D'),
                                            std::u16string(1, u'\xDE00'),
                                            u"http://x"};
    std::u16string text;
    const int count = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < count; ++i)
        text += pieces[random() % std::size(pieces)];
    return text;
}

// Line breaks and surrogates spelled out, so that a failure shows where the selection stood.
std::string visible(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(unit));
            out += buffer;
        }
    }
    return out;
}

bool cutsCharacter(std::u16string_view text, std::int64_t position) {
    // The start and the end of a text cut nothing, and returning here also keeps both index
    // accesses below in bounds.
    if (position <= 0 || position >= static_cast<std::int64_t>(text.size()))
        return false;
    const char16_t before = text[position - 1];
    const char16_t after = text[position];
    // The mask keeps the top six bits, which mark a unit as a high or low surrogate: 0xD83D gives
    // 0xD800 and 0xDE00 gives 0xDC00.
    return ((before & 0xFC00) == 0xD800 && (after & 0xFC00) == 0xDC00) ||
           (before == u'\r' && after == u'\n');
}

std::int64_t unpairedSurrogates(std::u16string_view text) {
    std::int64_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool high = (text[i] & 0xFC00) == 0xD800;
        const bool low = (text[i] & 0xFC00) == 0xDC00;
        // A high surrogate with a low one behind it is a whole character, so both are skipped. In
        // D83D D83D DE00 the first unit is counted and the other two pair up, which gives 1.
        if (high && i + 1 < text.size() && (text[i + 1] & 0xFC00) == 0xDC00)
            ++i;
        else if (high || low)
            ++count;
    }
    return count;
}

} // namespace

// Every command, on any text and any selection (even one that cuts a character), leaves the
// selection inside the changed text with both ends between whole characters, never inside a
// surrogate pair or a CR LF, and never cuts a character of the text itself.
TEST(MarkdownEditing, EditsKeepSelectionOnWholeCharacters) {
    std::mt19937 random(2103);
    for (int round = 0; round < 20000; ++round) {
        const std::u16string text = randomText(random);
        const auto size = static_cast<std::int64_t>(text.size());
        const std::int64_t location = std::uniform_int_distribution<std::int64_t>(0, size)(random);
        const std::int64_t length =
            round % 3 == 0
                ? 0
                : std::uniform_int_distribution<std::int64_t>(0, size - location)(random);
        const Range selection{location, length};
        // Every command gets the same text and selection. The position in this list is the command
        // number in a failure message, so 0 is a new line in text and 10 is heading level 2.
        const std::optional<Edit> edits[] = {
            MarkdownEditing::newline(text, selection, Block::text),
            MarkdownEditing::newline(text, selection, Block::code),
            MarkdownEditing::indent(text, selection, IndentDirection::indent),
            MarkdownEditing::indent(text, selection, IndentDirection::outdent),
            MarkdownEditing::toggleWrap(text, selection, u"**"),
            MarkdownEditing::toggleWrap(text, selection, u"*"),
            MarkdownEditing::toggleWrap(text, selection, u"`"),
            MarkdownEditing::insertLink(text, selection),
            MarkdownEditing::setHeading(0, text, selection),
            MarkdownEditing::setHeading(1, text, selection),
            MarkdownEditing::setHeading(2, text, selection),
        };
        for (std::size_t command = 0; command < std::size(edits); ++command) {
            const std::optional<Edit>& edit = edits[command];
            if (!edit)
                continue;
            const std::string where =
                "command " + std::to_string(command) + " on " + visible(mark(text, selection));
            // This must come before apply, which would throw on a start beyond the text and hide a
            // length that is too long.
            ASSERT_TRUE(inside(edit->range, size)) << where;
            const std::u16string changed = apply(text, *edit);
            const auto changedSize = static_cast<std::int64_t>(changed.size());
            ASSERT_TRUE(inside(edit->selection, changedSize)) << where;
            ASSERT_FALSE(cutsCharacter(changed, edit->selection.location)) << where;
            ASSERT_FALSE(cutsCharacter(changed, edit->selection.max())) << where;
            // The count may fall, since an edit can drop a lone surrogate or bring two halves
            // together. A rise means that a pair was split: a marker put inside a single emoji
            // would take it from 0 to 2.
            ASSERT_LE(unpairedSurrogates(changed), unpairedSurrogates(text)) << where;
        }
    }
}
