#include "platform/text/ParagraphLayout.hpp"

#include "platform/graphics/Font.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

PangoContextHandle makeTypesettingContext() {
    PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    PangoContextHandle context(pango_font_map_create_context(fontMap));
    pango_cairo_context_set_resolution(context.get(), 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context.get(), options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    // A paragraph takes its direction from its first strong character; this is the direction
    // of the text that has none, and of a paragraph's later lines set on their own.
    pango_context_set_base_dir(context.get(), PANGO_DIRECTION_LTR);
    return context;
}

PangoContext* sharedTypesettingContext() {
    thread_local PangoContextHandle context = makeTypesettingContext();
    return context.get();
}

// ---- Utf8Text --------------------------------------------------------------------------------

namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

} // namespace

Utf8Text::Utf8Text(std::u16string_view text) : Utf8Text(text, 0, {}) {}

Utf8Text::Utf8Text(std::u16string_view text, std::size_t insertAt, std::u16string_view inserted)
    : utf16Length_(text.size()) {
    if (inserted.empty()) {
        bool isAscii = std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x80; });
        if (isAscii) {
            bytes_.assign(text.begin(), text.end());
            return;
        }
    }
    insertAt = std::min(insertAt, text.size());
    bytes_.reserve((text.size() + inserted.size()) * 3);
    byteOfUnit_.resize(text.size() + 1);
    appendUnits(text.substr(0, insertAt), 0);
    insertionStart_ = bytes_.size();
    if (!inserted.empty()) {
        // The inserted units get no entries of their own: they are mapped into a scratch table.
        std::vector<std::uint32_t> scratch(inserted.size() + 1);
        std::swap(scratch, byteOfUnit_);
        appendUnits(inserted, 0);
        std::swap(scratch, byteOfUnit_);
    }
    insertionBytes_ = bytes_.size() - insertionStart_;
    appendUnits(text.substr(insertAt), insertAt);
    // The insertion point maps to the inserted text's start, so that the caret there and every
    // range ending there stop before it (the low unit of a pair there follows its high unit).
    byteOfUnit_[insertAt] = std::uint32_t(insertionStart_);
    if (insertAt + 1 < text.size() && isHighSurrogate(text[insertAt]) &&
        isLowSurrogate(text[insertAt + 1]))
        byteOfUnit_[insertAt + 1] = byteOfUnit_[insertAt];
    if (insertAt < text.size())
        byteOfUnit_[text.size()] = std::uint32_t(bytes_.size());
}

void Utf8Text::appendUnits(std::u16string_view text, std::size_t mapFrom) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        byteOfUnit_[mapFrom + i] = std::uint32_t(bytes_.size());
        char16_t u = text[i];
        if (isHighSurrogate(u) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            appendUtf8(bytes_, c);
            byteOfUnit_[mapFrom + i + 1] = byteOfUnit_[mapFrom + i];
            ++i;
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            appendUtf8(bytes_, 0xFFFD); // unpaired: one unit, three bytes
        } else {
            appendUtf8(bytes_, u);
        }
    }
}

std::size_t Utf8Text::byteOffset(std::size_t utf16Offset) const {
    utf16Offset = std::min(utf16Offset, utf16Length_);
    return byteOfUnit_.empty() ? utf16Offset : byteOfUnit_[utf16Offset];
}

std::size_t Utf8Text::utf16Offset(std::size_t byteOffset) const {
    if (byteOfUnit_.empty())
        return std::min(byteOffset, utf16Length_);
    // The first unit whose byte offset is past byteOffset, minus one, is the unit that holds it;
    // a surrogate pair's two units share a byte offset, so step back to the pair's first.
    auto it = std::upper_bound(byteOfUnit_.begin(), byteOfUnit_.end(), std::uint32_t(byteOffset));
    std::size_t unit = std::size_t(it - byteOfUnit_.begin());
    unit = unit == 0 ? 0 : unit - 1;
    while (unit > 0 && byteOfUnit_[unit - 1] == byteOfUnit_[unit])
        --unit;
    return std::min(unit, utf16Length_);
}

// ---- ParagraphLayout -------------------------------------------------------------------------

namespace {

struct TabArrayDeleter {
    void operator()(PangoTabArray* tabs) const { pango_tab_array_free(tabs); }
};
struct IterDeleter {
    void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
};

void insertRanged(PangoAttrList* list, PangoAttribute* attribute, std::size_t start,
                  std::size_t end) {
    attribute->start_index = guint(start);
    attribute->end_index = guint(end);
    pango_attr_list_insert(list, attribute);
}

// HarfBuzz gives up on a single run of some hundred thousand characters (Pango then sets the
// whole paragraph on one line without glyphs), so a long paragraph is cut into items of about
// this many bytes: an attribute that changes nothing (letter spacing 0) on every other piece
// makes Pango start a new item there. Cuts fall after a space where one is near.
constexpr std::size_t longItemBytes = 8192;

void splitLongItems(PangoAttrList* list, const std::string& bytes) {
    if (bytes.size() <= 2 * longItemBytes)
        return;
    std::size_t start = 0;
    bool marked = false;
    while (start < bytes.size()) {
        std::size_t cut = std::min(start + longItemBytes, bytes.size());
        // Only the next 512 bytes are looked at: a search to the end of the text for every cut
        // would make a paragraph without spaces cost its length squared.
        std::size_t space = std::string_view(bytes).substr(cut, 512).find(' ');
        if (space != std::string_view::npos)
            cut += space + 1;
        while (cut < bytes.size() && (bytes[cut] & 0xC0) == 0x80)
            ++cut; // never inside a UTF-8 sequence
        if (marked)
            insertRanged(list, pango_attr_letter_spacing_new(0), start, cut);
        marked = !marked;
        start = cut;
    }
}

// The byte range [start, end) a run covers; the last run reaches over text inserted at the very
// end.
std::pair<std::size_t, std::size_t> runBytes(const Utf8Text& text, const ParagraphRun& run) {
    std::size_t start = text.byteOffset(run.start);
    std::size_t end = run.start + run.length >= text.utf16Length()
                          ? text.bytes().size()
                          : text.byteOffset(run.start + run.length);
    return {start, end};
}

// The attributes that choose and shape glyphs. Colours and lines are drawn from the layout's
// own decorations (see drawLine).
PangoAttrListPtr makeAttributes(const Utf8Text& text, const std::vector<ParagraphRun>& runs,
                                const PangoFontDescription* baseFont) {
    // Starts with the attribute that keeps Pango from inserting hyphens at breaks in words.
    PangoAttrListPtr attributes = newPangoAttributes();
    PangoAttrList* list = attributes.get();
    for (const ParagraphRun& run : runs) {
        auto [start, end] = runBytes(text, run);
        if (start >= end)
            continue;
        // The layout's own font needs no attribute (fewer attributes itemize faster).
        if (run.font && run.font != baseFont)
            insertRanged(list, pango_attr_font_desc_new(run.font), start, end);
        if (run.features)
            insertRanged(list, pango_attr_font_features_new(run.features), start, end);
        if (run.shape) {
            PangoRectangle box{0, -pangoFromPoints(run.shape->ascent),
                               pangoFromPoints(run.shape->width),
                               pangoFromPoints(run.shape->ascent + run.shape->descent)};
            insertRanged(list, pango_attr_shape_new(&box, &box), start, end);
        }
    }
    splitLongItems(list, text.bytes());
    return attributes;
}

PangoTabAlign pangoTabAlignment(TabAlignment alignment) {
    switch (alignment) {
    case TabAlignment::right:
        return PANGO_TAB_RIGHT;
    case TabAlignment::center:
        return PANGO_TAB_CENTER;
    case TabAlignment::left:
        break;
    }
    return PANGO_TAB_LEFT;
}

// Pango repeats the distance between the last two stops past the end of the array, so two
// stops at the default interval after the explicit ones continue at that interval.
PangoTabArray* makeTabs(const ParagraphSettings& settings) {
    double interval = settings.defaultTabInterval > 0 ? settings.defaultTabInterval : 28;
    std::vector<ParagraphTab> tabs;
    for (const ParagraphTab& tab : settings.tabs)
        if (tab.location >= 0 && tab.location <= 1e6) // Pango takes no stop left of the layout
            tabs.push_back(tab);
    std::sort(tabs.begin(), tabs.end(),
              [](const ParagraphTab& a, const ParagraphTab& b) { return a.location < b.location; });
    double origin = settings.tabOrigin;
    double last = tabs.empty() ? origin : std::max(origin, tabs.back().location);
    double next = origin + (std::floor((last - origin) / interval) + 1) * interval;
    tabs.push_back({TabAlignment::left, next});
    tabs.push_back({TabAlignment::left, next + interval});
    PangoTabArray* array = pango_tab_array_new(gint(tabs.size()), FALSE);
    for (std::size_t i = 0; i < tabs.size(); ++i)
        pango_tab_array_set_tab(array, gint(i), pangoTabAlignment(tabs[i].alignment),
                                pangoFromPoints(tabs[i].location));
    return array;
}

PangoAlignment pangoAlignment(ParagraphAlignment alignment) {
    switch (alignment) {
    case ParagraphAlignment::right:
        return PANGO_ALIGN_RIGHT;
    case ParagraphAlignment::center:
        return PANGO_ALIGN_CENTER;
    case ParagraphAlignment::left:
    case ParagraphAlignment::justified:
        break;
    }
    return PANGO_ALIGN_LEFT;
}

} // namespace

ParagraphLayout::ParagraphLayout(PangoContext* context, std::u16string_view text,
                                 const std::vector<ParagraphRun>& runs,
                                 const ParagraphSettings& settings)
    : text_(text, settings.insertionOffset, settings.insertion),
      layout_(pango_layout_new(context)) {
    PangoLayout* layout = layout_.get();
    if (settings.baseFont)
        pango_layout_set_font_description(layout, settings.baseFont);
    pango_layout_set_text(layout, text_.bytes().data(), int(text_.bytes().size()));
    const PangoAttrListPtr attributes = makeAttributes(text_, runs, settings.baseFont);
    pango_layout_set_attributes(layout, attributes.get());
    if (text_.bytes().find('\t') != std::string::npos) {
        std::unique_ptr<PangoTabArray, TabArrayDeleter> tabs(makeTabs(settings));
        pango_layout_set_tabs(layout, tabs.get());
    }
    if (settings.width >= 0) {
        pango_layout_set_width(layout, std::max(1, pangoFromPoints(settings.width)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (settings.continuesLeftToRight)
        pango_layout_set_auto_dir(layout, FALSE);
    pango_layout_set_indent(layout, pangoFromPoints(settings.indent));
    pango_layout_set_alignment(layout, pangoAlignment(settings.alignment));
    pango_layout_set_justify(layout, settings.alignment == ParagraphAlignment::justified);
    collectLines();
    collectDecorations(runs);
}

bool ParagraphLayout::startsLeftToRight() const {
    return pango_find_base_dir(text_.bytes().data(), int(text_.bytes().size())) ==
           PANGO_DIRECTION_LTR;
}

void ParagraphLayout::setDecorations(const std::vector<ParagraphRun>& runs) {
    decorations_.clear();
    collectDecorations(runs);
}

void ParagraphLayout::collectDecorations(const std::vector<ParagraphRun>& runs) {
    for (const ParagraphRun& run : runs) {
        if (!run.foreground && !run.strikethrough && !run.underline)
            continue;
        auto [start, end] = runBytes(text_, run);
        if (start < end)
            decorations_.push_back({start, end, run.foreground, run.strikethrough, run.underline});
    }
    insertionStart_ = text_.insertionStart();
    insertionEnd_ = insertionStart_ + text_.insertionBytes();
}

PangoAttrList* ParagraphLayout::decorationsBetween(std::size_t start, std::size_t end) const {
    auto first = std::partition_point(decorations_.begin(), decorations_.end(),
                                      [&](const Decoration& d) { return d.end <= start; });
    bool insertion =
        insertionStart_ < insertionEnd_ && insertionStart_ < end && insertionEnd_ > start;
    if ((first == decorations_.end() || first->start >= end) && !insertion)
        return nullptr;
    PangoAttrList* list = pango_attr_list_new();
    for (auto d = first; d != decorations_.end() && d->start < end; ++d) {
        if (d->foreground) {
            const auto& c = *d->foreground;
            insertRanged(list, pango_attr_foreground_new(c[0], c[1], c[2]), d->start, d->end);
            insertRanged(list, pango_attr_foreground_alpha_new(c[3]), d->start, d->end);
        }
        if (d->strikethrough)
            insertRanged(list, pango_attr_strikethrough_new(TRUE), d->start, d->end);
        if (d->underline)
            insertRanged(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), d->start, d->end);
    }
    if (insertion)
        insertRanged(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), insertionStart_,
                     insertionEnd_);
    return list;
}

void ParagraphLayout::collectLines() {
    std::unique_ptr<PangoLayoutIter, IterDeleter> iter(pango_layout_get_iter(layout_.get()));
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter.get());
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
        int baseline = pango_layout_iter_get_baseline(iter.get());
        ParagraphLine out;
        out.start = text_.utf16Offset(std::size_t(line->start_index));
        out.x = pointsFromPango(logical.x);
        out.width = pointsFromPango(logical.width);
        out.top = pointsFromPango(logical.y);
        out.height = pointsFromPango(logical.height);
        out.ascent = pointsFromPango(baseline - logical.y);
        lines_.push_back(out);
        pangoLines_.push_back(line);
    } while (pango_layout_iter_next_line(iter.get()));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::size_t end = i + 1 < lines_.size() ? lines_[i + 1].start : text_.utf16Length();
        lines_[i].length = end - lines_[i].start;
    }
    const char* bytes = pango_layout_get_text(layout_.get());
    std::size_t characters = 0;
    int counted = 0; // bytes counted so far
    for (PangoLayoutLine* line : pangoLines_) {
        characters +=
            std::size_t(g_utf8_pointer_to_offset(bytes + counted, bytes + line->start_index));
        counted = line->start_index;
        lineStartCharacters_.push_back(characters);
    }
}

int ParagraphLayout::indexToX(std::size_t lineIndex, int index, bool trailing) const {
    PangoLayoutLine* line = pangoLine(lineIndex);
    const char* bytes = pango_layout_get_text(layout_.get());
    const char* lineStart = bytes + line->start_index;
    const std::size_t lineCharacters = lineStartCharacters_.at(lineIndex);
    int width = 0;
    for (GSList* list = line->runs; list; list = list->next) {
        auto* run = static_cast<PangoGlyphItem*>(list->data);
        PangoItem* item = run->item;
        if (item->offset > index || item->offset + item->length <= index) {
            width += pango_glyph_string_get_width(run->glyphs);
            continue;
        }
        int count = 0;
        const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout_.get(), &count);
        const int characters = pango_layout_get_character_count(layout_.get());
        // Pango's own steps: to the cluster's end (trailing) or start on a cursor position.
        long offset = long(lineCharacters) + g_utf8_pointer_to_offset(lineStart, bytes + index);
        if (trailing) {
            while (index < line->start_index + line->length && offset + 1 < characters &&
                   !attributes[offset + 1].is_cursor_position) {
                ++offset;
                index = int(g_utf8_next_char(bytes + index) - bytes);
            }
        } else {
            while (index > line->start_index && !attributes[offset].is_cursor_position) {
                --offset;
                index = int(g_utf8_prev_char(bytes + index) - bytes);
            }
        }
        const long itemOffset =
            long(lineCharacters) + g_utf8_pointer_to_offset(lineStart, bytes + item->offset);
        int x = 0;
        pango_glyph_string_index_to_x_full(
            run->glyphs, bytes + item->offset, item->length, &item->analysis,
            const_cast<PangoLogAttr*>(attributes) + itemOffset, index - item->offset, trailing, &x);
        return width + x;
    }
    return width;
}

PangoLayoutLine* ParagraphLayout::pangoLine(std::size_t lineIndex) const {
    return pangoLines_.at(lineIndex);
}

double ParagraphLayout::xForOffset(std::size_t lineIndex, std::size_t offset) const {
    const ParagraphLine& line = lines_.at(lineIndex);
    int x = 0;
    if (offset >= text_.utf16Length() && text_.utf16Length() > 0)
        x = indexToX(lineIndex, int(text_.bytes().size()), false);
    else
        x = indexToX(lineIndex, int(text_.byteOffset(offset)), false);
    return line.x + pointsFromPango(x);
}

std::size_t ParagraphLayout::offsetForX(std::size_t lineIndex, double x) const {
    const ParagraphLine& line = lines_.at(lineIndex);
    PangoLayoutLine* pl = pangoLine(lineIndex);
    int index = 0;
    int trailing = 0;
    pango_layout_line_x_to_index(pl, pangoFromPoints(x - line.x), &index, &trailing);
    std::size_t offset = text_.utf16Offset(std::size_t(index));
    if (trailing > 0) {
        // Step past the whole grapheme cluster Pango found under x.
        const char* bytes = pango_layout_get_text(layout_.get());
        const char* p = bytes + index;
        for (int n = 0; n < trailing; ++n)
            p = g_utf8_next_char(p);
        offset = text_.utf16Offset(std::size_t(p - bytes));
    }
    std::size_t lineEnd = line.start + line.length;
    bool endsInBreak = false;
    if (lineIndex + 1 < lines_.size() && line.length > 0) {
        std::string_view bytes(text_.bytes());
        std::size_t byteEnd = text_.byteOffset(lineEnd);
        endsInBreak = byteEnd >= 3 && bytes.substr(byteEnd - 3, 3) == "\xE2\x80\xA8";
    }
    if (endsInBreak && offset >= lineEnd)
        offset = lineEnd - 1;
    return std::clamp(offset, line.start, lineEnd);
}

std::size_t ParagraphLayout::characterAtX(std::size_t lineIndex, double x, double* fraction) const {
    const ParagraphLine& line = lines_.at(lineIndex);
    PangoLayoutLine* pl = pangoLine(lineIndex);
    int index = 0;
    int trailing = 0;
    int px = pangoFromPoints(x - line.x);
    pango_layout_line_x_to_index(pl, px, &index, &trailing);
    if (fraction) {
        int leading = indexToX(lineIndex, index, false);
        int trailingEdge = indexToX(lineIndex, index, true);
        int left = std::min(leading, trailingEdge);
        int right = std::max(leading, trailingEdge);
        *fraction = right > left ? std::clamp(double(px - left) / (right - left), 0.0, 1.0) : 0;
    }
    return text_.utf16Offset(std::size_t(index));
}

std::optional<std::pair<double, double>>
ParagraphLayout::spanOnLine(std::size_t lineIndex, std::size_t start, std::size_t end) const {
    const ParagraphLine& line = lines_.at(lineIndex);
    start = std::max(start, line.start);
    end = std::min(end, line.start + line.length);
    if (start >= end)
        return std::nullopt;
    int* ranges = nullptr;
    int count = 0;
    pango_layout_line_get_x_ranges(pangoLine(lineIndex), int(text_.byteOffset(start)),
                                   int(text_.byteOffset(end)), &ranges, &count);
    if (count == 0) {
        g_free(ranges);
        return std::nullopt;
    }
    int left = ranges[0];
    int right = ranges[1];
    for (int i = 1; i < count; ++i) {
        left = std::min(left, ranges[2 * i]);
        right = std::max(right, ranges[2 * i + 1]);
    }
    g_free(ranges);
    // get_x_ranges answers layout coordinates, which already hold the line's x.
    double l = pointsFromPango(left);
    double r = pointsFromPango(right);
    if (r <= l)
        return std::nullopt;
    return std::make_pair(l, r);
}

void ParagraphLayout::drawLine(cairo_t* cairo, std::size_t lineIndex, double x,
                               double baseline) const {
    const ParagraphLine& line = lines_.at(lineIndex);
    cairo_move_to(cairo, x + line.x, baseline);
    PangoLayoutLine* pl = pangoLine(lineIndex);
    PangoAttrList* decorations =
        decorationsBetween(std::size_t(pl->start_index), std::size_t(pl->start_index + pl->length));
    if (!decorations) {
        pango_cairo_show_layout_line(cairo, pl);
        return;
    }
    // The line's runs split and marked by its decorations, as Pango marks the runs of a layout
    // that holds such attributes itself: copies of the runs stand in the line while it is
    // drawn, and the line gets its own runs back afterwards.
    const char* text = pango_layout_get_text(layout_.get());
    GSList* decorated = nullptr;
    GSList** tail = &decorated;
    for (GSList* run = pl->runs; run; run = run->next) {
        PangoGlyphItem* copy = pango_glyph_item_copy(static_cast<PangoGlyphItem*>(run->data));
        *tail = pango_glyph_item_apply_attrs(copy, text, decorations);
        while (*tail)
            tail = &(*tail)->next;
    }
    pango_attr_list_unref(decorations);
    GSList* own = pl->runs;
    pl->runs = decorated;
    pango_cairo_show_layout_line(cairo, pl);
    pl->runs = own;
    g_slist_free_full(decorated, [](gpointer item) {
        pango_glyph_item_free(static_cast<PangoGlyphItem*>(item));
    });
}

std::size_t ParagraphLayout::memoryCost() const {
    // Pango keeps per glyph about 20 bytes of glyph info, 4 of cluster map and per character
    // its log attributes (about 12 bytes after the text itself).
    std::size_t characters = text_.utf16Length();
    return 512 + text_.bytes().size() * 2 + characters * 40 + lines_.size() * 96 +
           decorations_.size() * sizeof(Decoration);
}

} // namespace platform
