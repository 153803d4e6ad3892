#pragma once

#include "core/editor/SyntaxToken.hpp"
#include "platform/foundation/Range.hpp"
#include "platform/foundation/TextLines.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmere {

class ParsedMarkdown;
class SyntaxNode;

// Turns the syntax tree of a parsed text into the flat list of tokens the editor paints: one
// token over each construct the editor cares about and `marker` tokens over its punctuation, so
// syntax can be coloured apart from content. All ranges are UTF-16 ranges of the whole source.
class SyntaxTokenizer {
public:
    SyntaxTokenizer() = delete;

    // The tokens of the text's snapshot, in walk order.
    static std::vector<SyntaxToken> tokens(const ParsedMarkdown& parsed);

    // The state of one walk over one parsed text. Lives for one snapshot build; between
    // top-level blocks the depths are back at 0 and there are no emphasis bounds.
    class Walker {
    public:
        // The walker reads `parsed` (and its source) until it is done; it must outlive it.
        explicit Walker(const ParsedMarkdown& parsed);

        // Appends the tokens of the node and of its descendants.
        void visit(const SyntaxNode& node);

        // Appends a token when its range is not empty and ends inside the text; drops it
        // otherwise. Every token of the walk goes through here.
        void add(SyntaxToken::Kind kind, platform::Range range);

        const ParsedMarkdown& parsed;
        std::u16string_view text; // the whole source; every character test reads it
        std::vector<SyntaxToken> tokens;
        int quoteDepth = 0; // block quotes around the node being visited
        int listDepth = 0;  // lists around the node being visited
        // Inner range of the nearest enclosing strong, emphasis or strikethrough whose
        // delimiters were found; nested spans are clamped into it.
        std::optional<platform::Range> emphasisBounds;

    private:
        enum class DelimiterLength { fixed, variable };
        enum class LinkForm { link, image };
        // What leaving a node undoes.
        enum class Undo { nothing, quoteDepth, listDepth, emphasisBounds };
        // One node on the walk's stack.
        struct Visit {
            const SyntaxNode* node = nullptr;
            std::size_t nextChild = 0; // index of the next child to visit
            bool descends = true;      // whether the children are visited at all
            Undo undo = Undo::nothing;
            std::optional<platform::Range> savedBounds; // restored on leaving a span
        };

        // Adds the node's own tokens and applies its changes to depths and bounds.
        Visit enter(const SyntaxNode& node);
        void leave(const Visit& visit);

        void markHeading(const SyntaxNode& node, platform::Range range);
        std::optional<platform::Range> markDelimited(SyntaxToken::Kind kind, platform::Range range,
                                                     std::u16string_view delimiters,
                                                     int fixedLength,
                                                     DelimiterLength delimiterLength);
        void markInlineCode(platform::Range range);
        void markLink(const SyntaxNode& node, platform::Range range, LinkForm form);
        void markQuoteMarkers(platform::Range range);
        void markListItem(const SyntaxNode& node, platform::Range range);
        void markCodeBlock(platform::Range range);

        // The range shortened by every CR and LF at its end (never below length 0).
        platform::Range trimmingLineBreaks(platform::Range range) const;
        // All lines the range touches, each with its terminator.
        platform::Range lineRange(platform::Range range) const;
        std::int64_t length() const { return static_cast<std::int64_t>(text.size()); }
        // The unit at index, or 0 outside the text (no character test matches 0).
        char16_t at(std::int64_t index) const {
            return index >= 0 && index < length() ? text[static_cast<std::size_t>(index)] : 0;
        }
        // Number of consecutive `unit` from index on, at most `limit`.
        std::int64_t runForwards(std::int64_t index, char16_t unit, std::int64_t limit) const;
        // Number of consecutive `unit` from index backwards, at most `limit`.
        std::int64_t runBackwards(std::int64_t index, char16_t unit, std::int64_t limit) const;
        std::int64_t skipBlanks(std::int64_t index) const;
        // Bounds of the line holding position, through a one-line cache.
        const platform::LineBounds& lineAt(std::int64_t position) const;

        mutable platform::LineBounds lastLine_{0, 0, -1}; // last line found; empty at first
        // The walk's stack, kept between visits so that each block does not allocate anew.
        std::vector<Visit> stack_;
    };
};

} // namespace quillmere
