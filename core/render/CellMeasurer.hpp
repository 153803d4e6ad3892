#pragma once

#include "platform/foundation/GLibHandles.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/GraphicsHandles.hpp"
#include "platform/text/AttributedString.hpp"

#include <pango/pango.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmere {

// Measures the rendered text of table cells: its width on one line and the width of its
// longest long word, both from a single shaping of the text (a table measures every cell, so
// shaping each word again would cost as much as the rest of the rendering). One measurer keeps
// one Pango layout for all the cells it measures; main thread.
class CellMeasurer {
public:
    struct Measure {
        double width = 0;       // points, on one line (line breaks start new lines), unrounded
        double longestWord = 0; // points, rounded up, at most wordCeiling; 0 without long words
        double widestWord = 0;  // the same without the ceiling
    };

    // Words shorter than this many UTF-16 units are never measured.
    static constexpr std::size_t measuredWordLength = 8;
    // No word asks for more than this many points.
    static constexpr double wordCeiling = 220;

    CellMeasurer();

    // The width only, or the width and the longest word.
    enum class Words { skip, measure };
    Measure measure(const platform::AttributedString& text, Words words);

private:
    // Measures of texts of one run: cells repeat ("yes", "no", numbers, the same words), and a
    // single-run text measures alike wherever it appears.
    struct CachedMeasure {
        platform::Font font;
        Words words;
        Measure measure;
    };
    const Measure* cached(const platform::AttributedString& text, Words words) const;
    void remember(const platform::AttributedString& text, Words words, const Measure& measure);

    // The attributes a Pango layout takes for the text: fonts and attachment shapes.
    static platform::PangoAttrListPtr pangoAttributes(const platform::AttributedString& text,
                                                      const std::vector<unsigned>& byteOffsets);
    // Shaped without a layout, for texts of one line; nothing when the text needs a layout
    // after all (it runs right to left, or a word begins or ends inside a cluster).
    std::optional<Measure> measureShaped(const platform::AttributedString& text, Words words,
                                         const std::string& utf8,
                                         const std::vector<unsigned>& byteOffsets,
                                         PangoAttrList* attributes) const;
    Measure measureLaidOut(const platform::AttributedString& text, Words words,
                           const std::string& utf8, const std::vector<unsigned>& byteOffsets,
                           PangoAttrList* attributes);

    // Pango units from the start of the line.
    struct WordEdges {
        int left = 0;
        int right = 0;
    };
    // The width of the widest long word (no ceiling), from the edges edgesOfWord(first, last)
    // gives for the UTF-16 offsets of a word's first and last characters; nothing when it gives
    // nothing.
    template <class EdgesOfWord>
    static std::optional<double> longestWord(std::u16string_view string, EdgesOfWord&& edgesOfWord);

    std::unordered_multimap<std::u16string, CachedMeasure> cache_; // by text; bounded
    platform::GObjectPtr<PangoContext> context_;
    platform::GObjectPtr<PangoLayout> layout_;
};

} // namespace quillmere
