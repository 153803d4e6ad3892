#pragma once

#include "platform/foundation/Hasher.hpp"
#include "platform/foundation/Range.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quillmere {

// One stretch of Markdown source the editor styles: what it is and where (UTF-16 offsets in the
// whole source, front matter included). A plain value; it refers to no text.
struct SyntaxToken {
    // What a token marks. Seventeen cases; `heading` carries its level and `taskMarker` whether
    // its box is ticked. A case converts to a Kind on its own (with payload 0 / false), so
    // `Kind::strong` reads as a kind and `switch (kind.tag())` as a match.
    class Kind {
    public:
        // Declaration order is the discriminator fed to a hasher: never reorder.
        enum Case : std::uint8_t {
            heading,         // an ATX heading line from its first '#', or a setext heading
            strong,          // strong emphasis with its delimiters
            emphasis,        // emphasis with its delimiters
            strikethrough,   // strikethrough with its delimiters
            inlineCode,      // a code span with its backticks
            codeBlock,       // the whole lines of a code block, fences included
            linkText,        // the text of a link or image, or an autolink's address
            linkDestination, // the rest of a link or image: the closing bracket and after
            blockquote,      // the whole lines of a block quote (each level its own token)
            list,            // the whole lines of an outermost list
            listMarker,      // a bullet, or a number with its '.' or ')'
            taskMarker,      // the three characters of a task box
            thematicBreak,   // a thematic break's line without its terminator
            html,            // an HTML block or inline HTML
            table,           // the whole lines of a table
            frontMatter,     // the whole front-matter block
            marker,          // syntax punctuation: '#' runs, delimiters, fences, '>' ...
        };
        static constexpr std::size_t caseCount = 17;

        constexpr Kind(Case tag) : tag_(tag) {}
        static constexpr Kind makeHeading(int level) { return Kind(heading, level, false); }
        static constexpr Kind makeTaskMarker(bool checked) { return Kind(taskMarker, 0, checked); }

        constexpr Case tag() const { return tag_; }
        // The heading level (1 to 6) of a `heading`; 0 for every other case.
        constexpr int level() const { return level_; }
        // Whether a `taskMarker`'s box is ticked; false for every other case.
        constexpr bool isChecked() const { return checked_; }

        // Feeds the discriminator as a machine word, then a heading's level as a machine word or
        // a task box's state as one byte; other cases feed nothing more.
        void hash(platform::Hasher& hasher) const {
            hasher.combineWord(static_cast<std::int64_t>(tag_));
            if (tag_ == heading)
                hasher.combineWord(level_);
            else if (tag_ == taskMarker)
                hasher.combineByte(checked_ ? 1 : 0);
        }

        friend constexpr bool operator==(Kind, Kind) = default;

    private:
        constexpr Kind(Case tag, int level, bool checked)
            : tag_(tag), level_(tag == heading ? level : 0),
              checked_(tag == taskMarker && checked) {}

        Case tag_;
        int level_ = 0;        // heading level; 0 unless tag_ is heading
        bool checked_ = false; // task box state; false unless tag_ is taskMarker
    };

    SyntaxToken(Kind kind, platform::Range range) : kind(kind), range(range) {}

    Kind kind;
    platform::Range range; // UTF-16 units of the whole source

    friend bool operator==(const SyntaxToken&, const SyntaxToken&) = default;
};

} // namespace quillmere

template <> struct std::hash<quillmere::SyntaxToken::Kind> {
    std::size_t operator()(quillmere::SyntaxToken::Kind kind) const {
        platform::Hasher hasher;
        kind.hash(hasher);
        return static_cast<std::size_t>(hasher.finalize());
    }
};
