#pragma once

#include <pango/pango.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// A text of one line, itemized and shaped as a Pango layout does it, without the line breaking
// and the building of lines a layout adds on top: for a short table cell those cost as much as
// the shaping itself. Measures are those of a layout of the same text only for a text without
// line breaks, tabs or shape attributes that runs left to right throughout (isLeftToRight()),
// so that the items' logical order is their order on the line. Main thread, as Pango is.
class ShapedLine {
public:
    // Shapes utf8 with the context's fonts and the attributes; the text must outlive the line.
    ShapedLine(PangoContext* context, const std::string& utf8, PangoAttrList* attributes);

    bool isLeftToRight() const { return isLeftToRight_; }
    // Pango units.
    int width() const { return width_; }

    enum class Side { leading, trailing };
    // The x of one side of the character at byte start, whose next character begins at byte
    // end, in Pango units from the start of the line; nothing unless the character is a cluster
    // of its own. Inside a cluster of several characters a layout places sides by rules of its
    // own.
    std::optional<int> edge(unsigned start, unsigned end, Side side) const;

private:
    struct ItemFree {
        void operator()(PangoItem* item) const { pango_item_free(item); }
    };
    struct GlyphStringFree {
        void operator()(PangoGlyphString* glyphs) const { pango_glyph_string_free(glyphs); }
    };
    struct Run {
        std::unique_ptr<PangoItem, ItemFree> item;
        std::unique_ptr<PangoGlyphString, GlyphStringFree> glyphs;
        int x = 0; // Pango units from the start of the line to the run's left edge
    };

    // Whether a cluster of the run begins at the byte offset from the start of its item.
    static bool startsCluster(const Run& run, unsigned offset);

    std::string_view text_; // UTF-8
    std::vector<Run> runs_; // in logical order
    int width_ = 0;         // Pango units
    bool isLeftToRight_ = false;
};

} // namespace quillmere
