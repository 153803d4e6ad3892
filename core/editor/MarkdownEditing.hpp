#pragma once

#include "platform/foundation/TextLines.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// The editor's Markdown commands as pure functions. Each takes the whole text and the current
// selection (UTF-16 offsets; the selection lies inside the text) and answers with the one
// replacement to make; it never changes anything itself. The commands read only the characters of
// the selection's line or lines, so a command costs the same in a short and in a long document.
// They never parse Markdown: whether the caret stands in a code block is the caller's to say.
class MarkdownEditing {
public:
    MarkdownEditing() = delete;

    using Range = platform::Range;

    // What one indent step adds to a line, and the most spaces one outdent step removes.
    static constexpr std::u16string_view indentUnit = u"    ";

    // One replacement of the current text.
    struct Edit {
        Range range; // the stretch of the current text to replace
        std::u16string replacement;
        Range selection; // to set afterwards, in offsets of the changed text

        bool operator==(const Edit&) const = default;
    };

    // How a line begins: indentation and quote markers, then an optional list marker and task box.
    struct ListPrefix {
        std::u16string lead;                  // leading run of spaces, tabs and '>'
        std::optional<std::u16string> bullet; // "-", "+" or "*"; absent for ordered items
        std::optional<std::int64_t> number;   // value of an ordered item's 1 to 9 digits
        std::optional<char16_t> delimiter;    // '.' or ')' after the number
        bool task = false;                    // the item carries a task box
        std::int64_t length = 0; // UTF-16 units of the whole prefix (the lead's without a marker)

        bool hasMarker() const { return bullet.has_value() || number.has_value(); }
        bool operator==(const ListPrefix&) const = default;
    };

    // Where the caret of a Return stands, as the editor's styling knows it.
    enum class Block { text, code };
    // Tab indents; Shift-Tab outdents.
    enum class IndentDirection { indent, outdent };

    // Return: continues list items and block quotes, ends an empty item or quote line, keeps the
    // indentation of code. No edit means an ordinary line break. The line break it inserts is
    // `lineBreak` (LF, CR LF or CR: the form the text's own line breaks have).
    static std::optional<Edit> newline(std::u16string_view text, Range selection, Block block,
                                       std::u16string_view lineBreak = u"\n");

    // Tab and Shift-Tab over the selected lines. A Tab with a caret indents only list items; no
    // edit means a literal tab (Tab) or nothing (Shift-Tab).
    static std::optional<Edit> indent(std::u16string_view text, Range selection,
                                      IndentDirection direction);

    // Adds or removes a pair of markers ("**", "*", "~~", "`") around or inside the selection.
    static Edit toggleWrap(std::u16string_view text, Range selection, std::u16string_view marker);

    // Wraps the selection into a link, selecting the part the user fills in next.
    static Edit insertLink(std::u16string_view text, Range selection);

    // Makes the selection's line an ATX heading of `level`, or plain text for a level below 1 or
    // the level it already has.
    static Edit setHeading(int level, std::u16string_view text, Range selection);

    // The prefix of one line's content (no terminator).
    static ListPrefix parseListPrefix(std::u16string_view line);

    // The prefix text of a line whose terminator may be included; the key and the measured text
    // of a hanging indent.
    static std::u16string listPrefixText(std::u16string_view line);
};

} // namespace quillmere
