/*
 * Shapes one line of text with Pango and answers questions about its horizontal measures. The
 * constructor does all the work: it splits the text into items, shapes each into glyphs and places
 * the runs one after another. edge() then only reads those runs, turning a byte offset into a run,
 * a cluster and an x.
 */
#include "core/render/ShapedLine.hpp"

namespace quillmere {

ShapedLine::ShapedLine(PangoContext* context, const std::string& utf8, PangoAttrList* attributes)
    : text_(utf8) {
    const int length = static_cast<int>(utf8.size());
    // The context's default direction, weak left to right, resolves to the direction of the
    // first strong character, as a layout's does.
    GList* items = pango_itemize(context, utf8.data(), 0, length, attributes, nullptr);
    runs_.reserve(g_list_length(items));
    for (GList* node = items; node != nullptr; node = node->next) {
        Run run;
        run.item.reset(static_cast<PangoItem*>(node->data));
        run.glyphs.reset(pango_glyph_string_new());
        runs_.push_back(std::move(run));
    }
    // Frees the list nodes only: the items now belong to the runs.
    g_list_free(items);

    const PangoShapeFlags flags = pango_context_get_round_glyph_positions(context)
                                      ? PANGO_SHAPE_ROUND_POSITIONS
                                      : PANGO_SHAPE_NONE;
    isLeftToRight_ = true;
    for (Run& run : runs_) {
        pango_shape_item(run.item.get(), utf8.data(), length, nullptr, run.glyphs.get(), flags);
        // Each run starts where the widths so far end: widths of 300 and 500 give x 0 and 300, and
        // a total of 800.
        run.x = width_;
        width_ += pango_glyph_string_get_width(run.glyphs.get());
        // Odd bidi levels run right to left, so a single such item makes the whole line fail the
        // test.
        isLeftToRight_ = isLeftToRight_ && run.item->analysis.level % 2 == 0;
    }
}

std::optional<int> ShapedLine::edge(unsigned start, unsigned end, Side side) const {
    for (const Run& run : runs_) {
        const auto itemStart = static_cast<unsigned>(run.item->offset);
        const auto itemEnd = itemStart + static_cast<unsigned>(run.item->length);
        if (start < itemStart || start >= itemEnd) {
            continue;
        }
        // Both start and end must begin a cluster. If "fi" is shaped as one ligature, end 1 begins
        // none and there is no answer. An end at or past the item's end needs no check, since the
        // run stops there.
        if (!startsCluster(run, start - itemStart) ||
            (end < itemEnd && !startsCluster(run, end - itemStart))) {
            return std::nullopt;
        }
        // The character's own cluster: its sides are the cluster's.
        int x = 0;
        pango_glyph_string_index_to_x(
            run.glyphs.get(), const_cast<char*>(text_.data()) + itemStart, run.item->length,
            &run.item->analysis, static_cast<int>(start - itemStart), side == Side::trailing, &x);
        return run.x + x;
    }
    return std::nullopt;
}

// Pango's log_clusters hold byte offsets from the item's start, one per glyph, so callers subtract
// the item's offset first.
bool ShapedLine::startsCluster(const Run& run, unsigned offset) {
    const PangoGlyphString* glyphs = run.glyphs.get();
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        if (glyphs->log_clusters[i] == static_cast<int>(offset)) {
            return true;
        }
    }
    return false;
}

} // namespace quillmere
