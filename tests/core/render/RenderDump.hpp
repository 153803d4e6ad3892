/*
 * Turns one RenderedMarkdown into text that can be compared line by line. dump() cuts the string
 * at its line ends and hands each piece to paragraph(), which writes the style, the blocks and
 * then the attribute runs through the naming helpers; headings and tables follow at the end. The
 * output stream and the block numbers are shared by all these steps and are never reset, so use a
 * new object for each dump. The rendering is held by reference and must outlive the object.
 */
#pragma once

// A readable dump of a rendering for golden tests: each paragraph with its style values and
// text blocks, then its attribute runs with fonts, colours and the other attributes. Text
// blocks are numbered by first appearance, so identity (one panel for many lines) shows.

#include "core/layout/ColumnTextBlock.hpp"
#include "core/layout/FlexibleTextTable.hpp"
#include "core/render/Attachments.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/text/TextAttachment.hpp"
#include "platform/text/TextTableBlock.hpp"

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace quillmere::testing {

class RenderDump {
public:
    explicit RenderDump(const RenderedMarkdown& rendered) : rendered_(rendered) {}

    std::string dump() {
        const auto& string = rendered_.attributedString->string();
        std::int64_t start = 0;
        // Each piece includes its line end. For "first\nsecond" the ranges start at 0 and 6 and
        // are both 6 long. A line end at the very end of the string adds no empty paragraph,
        // because start then equals the size. Every piece therefore holds at least one character,
        // which paragraph() needs to read a style.
        while (start < static_cast<std::int64_t>(string.size())) {
            auto end = string.find(u'\n', static_cast<std::size_t>(start));
            std::int64_t stop = end == std::u16string::npos
                                    ? static_cast<std::int64_t>(string.size())
                                    : static_cast<std::int64_t>(end) + 1;
            paragraph(platform::Range(start, stop - start));
            start = stop;
        }
        for (const auto& heading : rendered_.headings) {
            out_ << "heading " << heading.level << " \"" << platform::utf8FromUTF16(heading.title)
                 << "\" #" << platform::utf8FromUTF16(heading.slug) << " " << heading.range << "\n";
        }
        for (const auto& table : rendered_.tables) {
            // A table already met through its cells prints only its number here; one met for the
            // first time is described in full.
            out_ << "table " << blockName(table.table) << " " << table.range << "\n";
        }
        return out_.str();
    }

private:
    static std::string number(double value) {
        char buffer[32];
        // Six significant digits with no trailing zeros, so 13.0 prints as "13". Differences
        // beyond those digits do not show in a dump.
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }

    static std::string colorName(const platform::Color& color) {
        // A dynamic colour is printed by name, so its entry does not depend on the components it
        // resolves to.
        if (color.isDynamic()) {
            return color.name();
        }
        auto c = color.components();
        return "rgba(" + number(c.red) + "," + number(c.green) + "," + number(c.blue) + "," +
               number(c.alpha) + ")";
    }

    static std::string fontName(const platform::Font& font) {
        // The trait decides between "mono" and "sans"; the family name is not printed, so a change
        // of family alone goes unseen.
        bool isMonospaced = (font.symbolicTraits() & platform::FontTrait::monoSpace) != 0;
        std::string name = isMonospaced ? "mono" : "sans";
        name += " " + number(font.pointSize());
        name += " w" + std::to_string(static_cast<int>(font.fontDescriptor().weight()));
        if (font.fontDescriptor().slant() == platform::FontSlant::italic) {
            name += " italic";
        }
        if (!font.fontFeatures().empty()) {
            name += " [" + font.fontFeatures() + "]";
        }
        return name;
    }

    // Describes a block in full the first time and by number afterwards. The number is tied to the
    // object's address, so two equal but separate blocks get different numbers. The rendering must
    // keep its blocks alive during the dump, or an address could be used again.
    std::string blockName(const std::shared_ptr<platform::TextBlock>& block) {
        // The size is read before the insertion, so the first block becomes B1. If the block is
        // already known, emplace changes nothing and entry points at its old number.
        auto [entry, isNew] = blockNumbers_.emplace(block.get(), blockNumbers_.size() + 1);
        std::string name = "B" + std::to_string(entry->second);
        if (!isNew) {
            return name;
        }
        using Layer = platform::TextBlockLayer;
        using Edge = platform::TextBlockEdge;
        std::string kind = "block";
        // The casts are tried in order and the first match names the kind, so a class derived from
        // another one listed here would have to be tested before it. A block matching none stays a
        // plain "block".
        if (auto rounded = std::dynamic_pointer_cast<RoundedTextBlock>(block)) {
            kind = "rounded fill=" + colorName(rounded->fillColor) +
                   " radius=" + number(rounded->cornerRadius);
        } else if (std::dynamic_pointer_cast<ColumnTextBlock>(block)) {
            kind = "column";
        } else if (auto table = std::dynamic_pointer_cast<FlexibleTextTable>(block)) {
            kind = "table columns=" + std::to_string(table->numberOfColumns()) + " natural=";
            for (std::size_t i = 0; i < table->naturalWidths.size(); ++i) {
                kind += (i ? "," : "") + number(table->naturalWidths[i]);
            }
            kind += " minimum=";
            for (std::size_t i = 0; i < table->minimumWidths.size(); ++i) {
                kind += (i ? "," : "") + number(table->minimumWidths[i]);
            }
            kind += " comfortable=";
            for (std::size_t i = 0; i < table->comfortableWidths.size(); ++i) {
                kind += (i ? "," : "") + number(table->comfortableWidths[i]);
            }
            kind += " chrome=" + number(table->cellChrome) + " indent=" + number(table->indent) +
                    (table->isTopLevel ? " top" : " nested");
        } else if (auto cell = std::dynamic_pointer_cast<platform::TextTableBlock>(block)) {
            // The cell took its number before this call, so the first cell of a new table prints
            // as "B1(cell of B2(table ...". Later cells of that table show just "B2". The table
            // branch never calls back into its cells, so the recursion ends.
            kind = "cell of " + blockName(cell->table()) +
                   " row=" + std::to_string(cell->startingRow()) +
                   " column=" + std::to_string(cell->startingColumn());
        }
        name += "(" + kind;
        // The loops cast their indexes to Layer and Edge, so both name lists must follow the order
        // of those enumerators. Zero widths are left out to keep the output short.
        const char* layers[] = {"padding", "border", "margin"};
        const char* edges[] = {"minX", "minY", "maxX", "maxY"};
        for (int l = 0; l < 3; ++l) {
            for (int e = 0; e < 4; ++e) {
                double w = block->width(static_cast<Layer>(l), static_cast<Edge>(e));
                if (w != 0) {
                    name += std::string(" ") + layers[l] + "." + edges[e] + "=" + number(w);
                }
            }
        }
        // Table cells are excluded, so a content width set on a cell does not appear in the dump.
        // For other blocks a percentage is marked with "%" and an absolute width has no mark.
        if (block->hasContentWidth() &&
            !std::dynamic_pointer_cast<platform::TextTableBlock>(block)) {
            name +=
                " content=" + number(block->contentWidth()) +
                (block->contentWidthValueType() == platform::TextBlockValueType::percentage ? "%"
                                                                                            : "");
        }
        if (block->backgroundColor()) {
            name += " background=" + colorName(*block->backgroundColor());
        }
        for (int e = 0; e < 4; ++e) {
            if (const auto& color = block->borderColor(static_cast<Edge>(e))) {
                name += std::string(" ") + edges[e] + "Color=" + colorName(*color);
            }
        }
        return name + ")";
    }

    void paragraph(platform::Range range) {
        const auto& text = *rendered_.attributedString;
        out_ << "paragraph " << range;
        // The style at the first character stands for the whole paragraph. A different style later
        // in the same paragraph would not be printed.
        auto style = text.attribute(platform::AttributeName::paragraphStyle, range.location)
                         .paragraphStyle();
        if (style) {
            out_ << " align=" << static_cast<int>(style->alignment())
                 << " head=" << number(style->firstLineHeadIndent()) << "/"
                 << number(style->headIndent()) << " line=" << number(style->lineSpacing())
                 << " before=" << number(style->paragraphSpacingBefore())
                 << " after=" << number(style->paragraphSpacing());
            for (const auto& tab : style->tabStops()) {
                out_ << " tab=" << (tab.alignment == platform::TextTabAlignment::right ? "R" : "L")
                     << number(tab.location);
            }
            // Blocks are printed in the order the style lists them, and this order also decides
            // their numbers.
            for (const auto& block : style->textBlocks()) {
                out_ << " " << blockName(block);
            }
        } else {
            out_ << " NO STYLE";
        }
        out_ << "\n";
        // Runs are limited to this paragraph, so formatting that continues past a line end appears
        // again under the next one. Only the attributes asked for below are named; a new one needs
        // its own branch to become visible.
        text.enumerateAttributes(range, [&](const platform::AttributeDictionary& attributes,
                                            platform::Range run, bool&) {
            out_ << "  " << run << " \"" << escaped(run) << "\"";
            if (const auto* font = attributes.get<platform::Font>(platform::AttributeName::font)) {
                out_ << " font=" << fontName(*font);
            }
            if (const auto* color =
                    attributes.get<platform::Color>(platform::AttributeName::foregroundColor)) {
                out_ << " color=" << colorName(*color);
            }
            if (const auto* strike = attributes.get<std::int64_t>("strikethroughStyle")) {
                out_ << " strike=" << *strike;
            }
            if (const auto* link = attributes.get<platform::URL>(platform::AttributeName::link)) {
                out_ << " link=" << link->string();
            }
            if (const auto* background =
                    attributes.get<platform::Color>("QuillmereInlineBackground")) {
                out_ << " inlineBackground=" << colorName(*background);
            }
            if (const auto* attachment = attributes.get<std::shared_ptr<platform::TextAttachment>>(
                    platform::AttributeName::attachment)) {
                out_ << " attachment=" << cellName(*attachment);
            }
            out_ << "\n";
        });
    }

    static std::string cellName(const std::shared_ptr<platform::TextAttachment>& attachment) {
        // A missing attachment and one without a cell both leave a null pointer, which fails each
        // cast below and ends as "other".
        auto cell = attachment ? attachment->attachmentCell() : nullptr;
        if (auto box = std::dynamic_pointer_cast<CheckboxAttachmentCell>(cell)) {
            return std::string("checkbox(") + (box->checked ? "ticked" : "open") +
                   " side=" + number(box->side) + ")";
        }
        if (auto symbol = std::dynamic_pointer_cast<SymbolAttachmentCell>(cell)) {
            return "symbol(" + (symbol->symbol ? symbol->symbol->symbolName() : "none") + ")";
        }
        if (auto image = std::dynamic_pointer_cast<ImageAttachmentCell>(cell)) {
            // Only the size identifies an image, so two pictures of equal size look the same in a
            // dump.
            auto size = image->picture.size();
            return "image(" + number(size.width) + "x" + number(size.height) + ")";
        }
        return "other";
    }

    // Gives a run's text on one line, with characters that are invisible or would upset the
    // quoting written as escapes. U+2028 can occur here because dump() splits at "\n" only.
    std::string escaped(platform::Range run) const {
        const auto& string = rendered_.attributedString->string();
        std::u16string_view part(string.data() + run.location,
                                 static_cast<std::size_t>(run.length));
        std::u16string result;
        // The limit counts UTF-16 units before escaping, so the printed text can be longer than
        // 60. A run of exactly 60 units is shown whole, and one of 61 loses its last unit and
        // gains "...".
        for (char16_t unit : part.substr(0, 60)) {
            switch (unit) {
            case u'\n':
                result += u"\\n";
                break;
            case u'\t':
                result += u"\\t";
                break;
            case u'\u2028':
                result += u"\\u2028";
                break;
            case u'\uFFFC':
                result += u"\\ufffc";
                break;
            case u'\u00A0':
                result += u"\\u00a0";
                break;
            case u'"':
                result += u"\\\"";
                break;
            default:
                result += unit;
            }
        }
        if (part.size() > 60) {
            result += u"...";
        }
        return platform::utf8FromUTF16(result);
    }

    const RenderedMarkdown& rendered_;
    std::ostringstream out_;
    // Keyed by address and never used to reach the block, so it takes no share in ownership.
    std::map<const platform::TextBlock*, std::size_t> blockNumbers_;
};

} // namespace quillmere::testing
