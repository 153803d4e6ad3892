#pragma once
// One paragraph typeset by Pango: the typesetter behind LayoutManager.
//
// A paragraph arrives as UTF-16 text (without its terminator) and runs of look; Pango wants
// UTF-8, so the layout keeps the offset map between the two beside its PangoLayout. Every
// offset that leaves this class is a UTF-16 offset from the paragraph's first character, and
// every length is in points (Pango units are converted here and nowhere else).

#include "platform/foundation/GLibHandles.hpp"

#include <pango/pango.h>

#include <cairo.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Owning handles for the Pango objects the typesetter keeps.
using PangoLayoutHandle = GObjectPtr<PangoLayout>;
using PangoContextHandle = GObjectPtr<PangoContext>;

// The Pango context every typesetter of this layer uses: 72 dpi so that one point is one unit,
// unhinted metrics and unrounded glyph positions so that geometry does not depend on the
// device it is later drawn on.
PangoContextHandle makeTypesettingContext();
// The typesetting context shared by the layout managers of the calling thread: Pango keeps
// its font and itemization caches per context, so one context lays text out markedly faster
// than a new one per text.
PangoContext* sharedTypesettingContext();

// Converts Pango units to points and back.
inline double pointsFromPango(int units) { return units / double(PANGO_SCALE); }
// Points beyond a million are cut to it, so that no length overflows Pango's int units.
inline int pangoFromPoints(double points) {
    points = points > 1e6 ? 1e6 : points < -1e6 ? -1e6 : points;
    return int(points * PANGO_SCALE + (points < 0 ? -0.5 : 0.5));
}

// UTF-8 text with a map back to the UTF-16 offsets it came from.
class Utf8Text {
public:
    explicit Utf8Text(std::u16string_view text);
    // With `inserted` shown before the unit at insertAt (at the end when insertAt is the
    // length) without taking any offset: insertAt maps to the inserted bytes' start, the bytes
    // inside them map back to insertAt, and every later offset to its own character.
    Utf8Text(std::u16string_view text, std::size_t insertAt, std::u16string_view inserted);

    const std::string& bytes() const { return bytes_; }
    std::size_t utf16Length() const { return utf16Length_; }
    // Byte offset of a UTF-16 offset (clamped to the text; inside a surrogate pair: its start).
    std::size_t byteOffset(std::size_t utf16Offset) const;
    // UTF-16 offset of a byte offset (clamped; inside a sequence: its start).
    std::size_t utf16Offset(std::size_t byteOffset) const;
    // The bytes of the inserted text (empty without one).
    std::size_t insertionStart() const { return insertionStart_; }
    std::size_t insertionBytes() const { return insertionBytes_; }

private:
    void appendUnits(std::u16string_view text, std::size_t mapFrom);

    std::string bytes_;
    std::size_t insertionStart_ = 0; // byte offset of the inserted text
    std::size_t insertionBytes_ = 0; // its length in bytes
    std::size_t utf16Length_ = 0;
    // Byte offset of every UTF-16 offset, plus one for the end; empty when the text is ASCII
    // (offsets are then equal). The low unit of a surrogate pair maps to its pair's start.
    std::vector<std::uint32_t> byteOfUnit_;
};

// The look of a stretch of the paragraph.
struct ParagraphRun {
    std::size_t start = 0;                      // UTF-16 offset from the paragraph's start
    std::size_t length = 0;                     // UTF-16 units
    const PangoFontDescription* font = nullptr; // nullptr: the paragraph's base font
    const char* features = nullptr;             // OpenType features of the font, if any
    // Colours already resolved against an appearance, as 16-bit RGBA; none: drawn in the
    // context's current source (black by default).
    std::optional<std::array<std::uint16_t, 4>> foreground;
    bool strikethrough = false;
    bool underline = false;
    // An inline object (attachment): the width it takes and how far it reaches above and
    // below the baseline, in points.
    struct Shape {
        double width = 0;
        double ascent = 0;
        double descent = 0;
    };
    std::optional<Shape> shape;
};

enum class ParagraphAlignment { left, right, center, justified };
enum class TabAlignment { left, right, center };

struct ParagraphTab {
    TabAlignment alignment = TabAlignment::left;
    double location = 0; // points from the layout's left edge
};

// How the paragraph is set.
struct ParagraphSettings {
    double width =
        -1; // points the lines may take, measured from the layout's left edge; < 0: no wrap
    double indent = 0; // first line's extra indent; negative: every other line's (hanging)
    ParagraphAlignment alignment = ParagraphAlignment::left;
    std::vector<ParagraphTab> tabs;
    double defaultTabInterval = 28; // points; tabs past the last stop fall on its multiples
    double tabOrigin = 0;           // where the default stops count from (layout coordinates)
    const PangoFontDescription* baseFont = nullptr; // for empty text and unstyled runs
    // Text shown at insertionOffset that is not part of the paragraph (an input method's
    // composition): it takes no offset, is drawn underlined in the look of the text it
    // stands in, and the lines make room for it. Empty: none.
    std::u16string_view insertion;
    std::size_t insertionOffset = 0; // UTF-16 offset in the paragraph (at most its length)
    // The text continues a left-to-right paragraph from one of its line starts: it is set left
    // to right whatever its own first strong character says (a whole paragraph takes its
    // direction from its first strong character).
    bool continuesLeftToRight = false;
};

// The geometry of one line, relative to the layout: x from its left edge, top from the top of
// the first line as Pango stacks them (no extra spacing).
struct ParagraphLine {
    std::size_t start = 0;  // UTF-16 offset of the line's first character
    std::size_t length = 0; // UTF-16 units of the line, its break included
    double x = 0;           // logical left of the line's text (indent and alignment included)
    double width = 0;       // logical width of the line's text
    double top = 0;         // top of the line's logical box
    double height = 0;      // ascent + descent of the line's tallest run
    double ascent = 0;      // baseline below the top of the logical box
};

class ParagraphLayout {
public:
    ParagraphLayout(PangoContext* context, std::u16string_view text,
                    const std::vector<ParagraphRun>& runs, const ParagraphSettings& settings);

    std::size_t length() const { return text_.utf16Length(); }
    // Whether the text's first strong character is a left-to-right one.
    bool startsLeftToRight() const;
    const std::vector<ParagraphLine>& lines() const { return lines_; }
    PangoLayout* pangoLayout() const { return layout_.get(); }

    // x of the leading edge of the character at a UTF-16 offset on its line (from the layout's
    // left edge); the end of the text answers the trailing edge of the last character.
    double xForOffset(std::size_t lineIndex, std::size_t offset) const;
    // The UTF-16 offset nearest to x on a line (x from the layout's left edge). A point past
    // the middle of a character answers the offset after it; never past the line's end
    // (before its break, when it has one).
    std::size_t offsetForX(std::size_t lineIndex, double x) const;
    // The UTF-16 offset of the character under x on a line (x from the layout's left edge),
    // and how far through it x lies (0 ... 1) when fraction is given.
    std::size_t characterAtX(std::size_t lineIndex, double x, double* fraction) const;
    // Left and right of the characters [start, end) on a line, in points from the layout's
    // left edge; none when the range misses the line or covers no width.
    std::optional<std::pair<double, double>> spanOnLine(std::size_t lineIndex, std::size_t start,
                                                        std::size_t end) const;
    // Draws a line with its left edge at x and its baseline at y, in the context's current
    // source for runs without a colour of their own.
    void drawLine(cairo_t* cairo, std::size_t lineIndex, double x, double baseline) const;

    // Replaces the colours, underlines and strikethrough of the runs (the runs' other looks
    // must be the ones the layout was made with).
    void setDecorations(const std::vector<ParagraphRun>& runs);
    // A number the owner keeps with the decorations (0 until set).
    std::uint64_t decorationStamp() const { return decorationStamp_; }
    void setDecorationStamp(std::uint64_t stamp) { decorationStamp_ = stamp; }

    // Approximate memory the layout holds, in bytes (for the layout cache's budget).
    std::size_t memoryCost() const;

private:
    // The look of a run that does not change its glyphs (colour, underline, strikethrough),
    // over bytes [start, end) of the UTF-8 text. Pango would apply such attributes to every
    // run of every line by walking its attribute list from the start each time (runs times
    // attributes); they are kept here instead, in text order, and given to Pango line by line
    // as the line is drawn.
    struct Decoration {
        std::size_t start = 0;
        std::size_t end = 0;
        std::optional<std::array<std::uint16_t, 4>> foreground;
        bool strikethrough = false;
        bool underline = false;
    };

    void collectLines();
    void collectDecorations(const std::vector<ParagraphRun>& runs);
    PangoLayoutLine* pangoLine(std::size_t lineIndex) const;
    // What pango_layout_line_index_to_x answers (Pango units from the line's start), without
    // its count of the characters from the paragraph's start to the index, which makes every
    // answer cost as much as the text before it: the count starts at the line's start.
    int indexToX(std::size_t lineIndex, int index, bool trailing) const;
    // The decorations meeting bytes [start, end) as Pango attributes, in the order the whole
    // paragraph's list would hold them; null when none meets them.
    PangoAttrList* decorationsBetween(std::size_t start, std::size_t end) const;

    Utf8Text text_;
    PangoLayoutHandle layout_;
    std::vector<ParagraphLine> lines_;
    // Pango's lines, parallel to lines_ (owned by layout_, which is never changed after
    // construction; Pango keeps them in a list, so finding one by number would walk it).
    std::vector<PangoLayoutLine*> pangoLines_;
    std::vector<std::size_t> lineStartCharacters_; // characters before each line, parallel
    std::vector<Decoration> decorations_;          // disjoint, in text order
    // The insertion's underline, over the inserted bytes (empty without an insertion).
    std::size_t insertionStart_ = 0;
    std::size_t insertionEnd_ = 0;
    std::uint64_t decorationStamp_ = 0;
};

} // namespace platform
