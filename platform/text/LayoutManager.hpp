#pragma once
// Lays a text storage's characters out in text containers, paragraph by paragraph, and draws
// them. Glyph indices are character indices (UTF-16 offsets): a cluster is drawn whole.
//
// Layout is lazy and incremental: a query or a draw lays out only as far as it needs, the rest
// is laid out in short slices on the GLib main loop, and an edit re-typesets the paragraphs it
// touched and moves the unchanged ones after them. Each laid-out paragraph keeps its geometry
// (line fragments and text-block rectangles); its Pango layout lives in a bounded cache and is
// rebuilt when the paragraph is drawn or hit-tested again.

#include "platform/foundation/Range.hpp"
#include "platform/graphics/Appearance.hpp"
#include "platform/graphics/Geometry.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorageObserver.hpp"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class LayoutManager;
class TextBlock;
class TextStorage;

class LayoutManagerDelegate {
public:
    virtual ~LayoutManagerDelegate() = default;
    // The layout of `container` reached the end of the text (atEnd) or stopped for a while
    // short of it; a null container means the text does not fit the containers.
    virtual void didCompleteLayout(LayoutManager& layoutManager, TextContainer* container,
                                   bool atEnd) = 0;
};

// Where drawing goes: the Cairo context of the view being drawn (flipped, in points) and the
// appearance its dynamic colours resolve against.
struct DrawingTarget {
    cairo_t* cairo = nullptr;
    Appearance appearance = Appearance::light();
};

struct LayoutManagerPrivate;

class LayoutManager : public TextStorageObserver {
public:
    LayoutManager();
    virtual ~LayoutManager();
    LayoutManager(const LayoutManager&) = delete;
    LayoutManager& operator=(const LayoutManager&) = delete;

    // ---- The text system ---------------------------------------------------------------
    // The storage whose characters this lays out (non-owning: the storage owns its layout
    // managers and sets this when it adds or removes one).
    TextStorage* textStorage() const;
    void setTextStorage(TextStorage* storage) override;
    // The storage tells of its edits: the characters in editedRange (post-edit offsets)
    // changed, and the text grew by changeInLength.
    void processEditing(TextStorage& storage, TextStorageEditActions editedMask, Range editedRange,
                        std::int64_t changeInLength, Range invalidatedRange) override;

    const std::vector<std::shared_ptr<TextContainer>>& textContainers() const;
    void addTextContainer(std::shared_ptr<TextContainer> container);
    void removeTextContainer(std::size_t index);

    std::weak_ptr<LayoutManagerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<LayoutManagerDelegate> delegate);

    // Sets whether text is laid out on the idle loop after a query or draw stopped short of
    // the end.
    void setBackgroundLayoutEnabled(bool enabled);

    // ---- Mapping (glyph index = character index) -----------------------------------------
    std::int64_t numberOfGlyphs() const;
    Range glyphRange(Range characterRange, Range* actualCharacterRange = nullptr) const;
    Range characterRange(Range glyphRange, Range* actualGlyphRange = nullptr) const;
    std::int64_t characterIndex(std::int64_t glyphIndex) const;

    // ---- Layout --------------------------------------------------------------------------
    void ensureLayout();
    void ensureLayoutForCharacterRange(Range characterRange);
    // Lays out at least down to the bottom of `rect` (container coordinates).
    void ensureLayout(Rect rect);
    std::int64_t firstUnlaidCharacterIndex();
    // Whether the paragraphs of a range are laid out and wait for nothing above them: text
    // laid out ahead of the text above it (after a jump) is, although firstUnlaidCharacterIndex
    // lies above it.
    bool isLaidOut(Range characterRange) const;
    // A query far beyond the laid-out text lays out near its target, and holds the text it
    // skipped (and the rest after it) at an estimated height until it is laid out. While any
    // text is held so: the bottom of the text, estimates included (container coordinates);
    // otherwise -1.
    double estimatedTextBottom() const;
    // Whether container y lies in text held at an estimated height (no lines there yet).
    bool isHeightEstimatedAt(double y) const;
    void invalidateLayout(Range characterRange, Range* actualCharacterRange = nullptr);
    void textContainerChangedGeometry();

    // ---- Queries (each lays out as far as it needs) --------------------------------------
    TextContainer* textContainer(std::int64_t glyphIndex, Range* effectiveGlyphRange = nullptr);
    Rect lineFragmentRect(std::int64_t glyphIndex, Range* effectiveGlyphRange = nullptr);
    Rect lineFragmentUsedRect(std::int64_t glyphIndex, Range* effectiveGlyphRange = nullptr);
    // x from the line fragment's left edge, y of the baseline from its top.
    Point location(std::int64_t glyphIndex);
    Rect boundingRect(Range glyphRange);
    // The glyphs whose line fragments meet `rect` (container coordinates).
    Range glyphRange(Rect rect);
    // The glyphs to draw for `rect` (container coordinates): those of glyphRange(rect), and
    // of the paragraphs nearest to it whose text blocks reach into it, so that a background,
    // a border or padding of a block is drawn even where no line of the block crosses `rect`.
    Range glyphRangeForDrawing(Rect rect);
    using LineFragmentVisitor = std::function<void(
        Rect rect, Rect usedRect, TextContainer* container, Range glyphRange, bool& stop)>;
    void enumerateLineFragments(Range glyphRange, const LineFragmentVisitor& visit);
    // The glyph nearest to a point (container coordinates); `fraction` receives how far
    // through that glyph the point lies (0 ... 1).
    std::int64_t glyphIndex(Point point, double* fraction = nullptr);
    Rect usedRect();

    // The line fragment for the caret after a final line break, or in an empty text.
    Rect extraLineFragmentRect();
    Rect extraLineFragmentUsedRect();

    // ---- Text blocks ---------------------------------------------------------------------
    // The rectangles recorded for the instance of `block` that covers the glyph range's start.
    Rect layoutRect(const TextBlock& block, Range glyphRange);
    Rect boundsRect(const TextBlock& block, Range glyphRange);
    Rect boundsRect(const TextBlock& block, std::int64_t glyphIndex,
                    Range* effectiveGlyphRange = nullptr);
    void setLayoutRect(Rect rect, const TextBlock& block, Range glyphRange);
    void setBoundsRect(Rect rect, const TextBlock& block, Range glyphRange);

    // ---- Direct edits --------------------------------------------------------------------
    // Moves the laid-out lines of glyphRange to `rect` (their used rectangle to usedRect);
    // drawing and queries use the new place until the lines are laid out again. Each line
    // keeps its height; a range of several lines moves them all by the first line's offset.
    void setLineFragmentRect(Rect rect, Range glyphRange, Rect usedRect);

    // ---- Drawing -------------------------------------------------------------------------
    // Backgrounds of the glyph range with the container's origin at `origin`: text-block
    // backgrounds and borders (outermost first), then background-colour attributes.
    virtual void drawBackground(Range glyphRange, Point origin);
    // The glyphs of the range (with strikethrough and underline), then attachment cells.
    virtual void drawGlyphs(Range glyphRange, Point origin);
    // The context drawing goes to; set by the view around its drawing.
    const DrawingTarget& drawingTarget() const;
    void setDrawingTarget(DrawingTarget target);
    // Drawn over every run that carries a link (a text view's linkTextAttributes): its
    // foregroundColor and underlineStyle take the place of the run's own when drawing. The
    // storage is not changed and nothing moves; empty: links look as their attributes say.
    void setLinkDisplayAttributes(AttributeDictionary attributes);
    // An input method's composition, shown in its line at a character index without being
    // part of the storage: the paragraph holding the index is laid out again with the text in
    // place, underlined, and its lines make room for it; every character keeps its index (the
    // index itself answers the place before the composition). Empty text: none. Edits of the
    // storage carry the index along.
    const std::u16string& markedText() const;
    std::int64_t markedTextIndex() const;
    void setMarkedText(std::u16string_view text, std::int64_t index);

    // ---- Instrumentation -----------------------------------------------------------------
    // Paragraphs typeset by Pango since this layout manager was made (rebuilding an evicted
    // layout for drawing counts apart, in layoutsRebuilt).
    std::uint64_t paragraphsTypeset() const;
    std::uint64_t layoutsRebuilt() const;
    // Budget of the Pango layout cache, in bytes (layouts of paragraphs not drawn lately are
    // dropped beyond it; their geometry stays).
    void setLayoutCacheBudget(std::size_t bytes);
    std::size_t layoutCacheBudget() const;
    // Paragraphs longer than this many UTF-16 units are laid out a piece of lines at a time
    // (4096 unless set), so that showing the start of one costs what that part costs; 0 lays
    // every paragraph out whole. The lines are the same either way.
    void setPieceLength(std::int64_t units);
    // The whole layout as text, one line per line fragment, text block instance and extra
    // fragment, for golden tests and debugging (lays the whole text out).
    std::string dump();

private:
    friend struct LayoutManagerPrivate;
    std::unique_ptr<LayoutManagerPrivate> d_;
};

} // namespace platform
