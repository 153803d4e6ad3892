#include "core/layout/FlexibleTextTable.hpp"
#include "core/render/CellMeasurer.hpp"
#include "core/render/RenderPass.hpp"
#include "core/render/RenderText.hpp"

#include "platform/foundation/MainThread.hpp"
#include "platform/text/TextMeasuring.hpp"
#include "platform/text/TextTableBlock.hpp"

#include <cmath>

namespace quillmere {

using platform::AttributedString;
using platform::MutableAttributedString;
using platform::TextBlock;
using ValueType = platform::TextBlockValueType;
using Layer = platform::TextBlockLayer;
using Edge = platform::TextBlockEdge;
using Kind = SyntaxNode::Kind;

namespace {

// Column widths in points.
constexpr double naturalFloor = 24;      // the natural width of a column of empty cells
constexpr double naturalCeiling = 340;   // no column asks for more to begin with
constexpr double measuredThreshold = 60; // narrower cells never need their words measured
constexpr double minimumFloor = 60;
constexpr double comfortableFloor = 96;
constexpr double cellChrome = 23; // padding 11 + 11 and one border

std::vector<double> clampedWidths(const std::vector<double>& natural,
                                  const std::vector<double>& minimum, double floor) {
    std::vector<double> result;
    std::size_t count = std::min(natural.size(), minimum.size());
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back(std::min(std::max(floor, minimum[i]), natural[i]));
    }
    return result;
}

// The rows of a table: the header's cells, then each body row's.
std::vector<std::vector<const SyntaxNode*>> tableRows(const SyntaxNode& table) {
    platform::checkMainThread();
    std::vector<std::vector<const SyntaxNode*>> rows;
    auto addRow = [&](const SyntaxNode& row) {
        rows.emplace_back(row.children().begin(), row.children().end());
    };
    for (const SyntaxNode* part : table.children()) {
        if (part->kind() == Kind::tableHead) {
            addRow(*part);
        } else if (part->kind() == Kind::tableBody) {
            for (const SyntaxNode* row : part->children()) {
                addRow(*row);
            }
        }
    }
    return rows;
}

platform::TextAlignment paragraphAlignment(const SyntaxNode& table, std::size_t column) {
    auto alignments = table.columnAlignments();
    if (column >= alignments.size()) {
        return platform::TextAlignment::natural;
    }
    switch (alignments[column]) {
    case SyntaxNode::TableAlignment::center:
        return platform::TextAlignment::center;
    case SyntaxNode::TableAlignment::right:
        return platform::TextAlignment::right;
    default:
        return platform::TextAlignment::natural;
    }
}

} // namespace

std::vector<double> RenderPass::minimumColumnWidths(const std::vector<double>& natural,
                                                    const std::vector<double>& minimum) {
    platform::checkMainThread();
    return clampedWidths(natural, minimum, minimumFloor);
}

std::vector<double> RenderPass::comfortableColumnWidths(const std::vector<double>& natural,
                                                        const std::vector<double>& minimum) {
    platform::checkMainThread();
    return clampedWidths(natural, minimum, comfortableFloor);
}

double RenderPass::longestWordWidth(const AttributedString& text) {
    CellMeasurer measurer;
    return measurer.measure(text, CellMeasurer::Words::measure).longestWord;
}

void RenderPass::renderTable(const SyntaxNode& node, const TextBlocks& blocks,
                             const platform::Color& color, double indent, double spacingAfter) {
    auto rows = tableRows(node);
    std::size_t columns = 0;
    for (const auto& row : rows) {
        columns = std::max(columns, row.size());
    }
    if (columns < 1) {
        return;
    }
    double size = theme.bodySize - 1;
    auto bodyFont = systemFont(size);
    auto headerFont = systemFont(size, platform::FontWeight::semibold);

    std::vector<double> natural(columns, naturalFloor);
    // The widest long word of each column, without the ceiling longestWordWidth puts on a word:
    // a column that could be given room for its words never splits one (an identifier longer
    // than the ceiling beside a column of prose would), so the words, up to the natural
    // width, set the minimum and the comfortable widths.
    std::vector<double> widestWord(columns, 0);
    // The cells' texts, row by row, kept until the column widths are known.
    std::vector<MutableAttributedString> texts(rows.size() * columns);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        InlineStyle style{r == 0 ? headerFont : bodyFont, color, false, nullptr};
        for (std::size_t i = 0; i < columns; ++i) {
            MutableAttributedString& text = texts[r * columns + i];
            if (i < rows[r].size()) {
                renderInlines(*rows[r][i], style, text);
            }
            // Only a cell wider than the threshold needs its words: measuring them in the same
            // shaping costs nearly nothing, so they are asked for whenever the text is long.
            bool mayNeedWords =
                text.length() >= static_cast<std::int64_t>(CellMeasurer::measuredWordLength);
            auto measured = measurer.measure(text, mayNeedWords ? CellMeasurer::Words::measure
                                                                : CellMeasurer::Words::skip);
            double width = std::ceil(measured.width);
            natural[i] = std::max(natural[i], std::min(naturalCeiling, width));
            if (width > measuredThreshold) {
                widestWord[i] = std::max(widestWord[i], measured.widestWord);
            }
        }
    }

    auto table = std::make_shared<FlexibleTextTable>();
    table->naturalWidths = natural;
    table->minimumWidths = minimumColumnWidths(natural, widestWord);
    table->comfortableWidths = comfortableColumnWidths(natural, widestWord);
    table->cellChrome = cellChrome;
    table->indent = indent;
    table->isTopLevel = blocks.empty();
    table->setNumberOfColumns(static_cast<int>(columns));
    table->setCollapsesBorders(true);
    table->setHidesEmptyCells(false);

    // The settings of each column's cells, the header's and the body's: the cells share them,
    // so that a cell costs little more than its place in the table.
    std::vector<platform::TextBlock> headerCells;
    std::vector<platform::TextBlock> bodyCells;
    headerCells.reserve(columns);
    bodyCells.reserve(columns);
    for (std::size_t i = 0; i < columns; ++i) {
        platform::TextBlock& settings = bodyCells.emplace_back();
        settings.setWidth(1, ValueType::absolute, Layer::border);
        settings.setBorderColor(theme.separator);
        settings.setWidth(6, ValueType::absolute, Layer::padding, Edge::minY);
        settings.setWidth(6, ValueType::absolute, Layer::padding, Edge::maxY);
        settings.setWidth(11, ValueType::absolute, Layer::padding, Edge::minX);
        settings.setWidth(11, ValueType::absolute, Layer::padding, Edge::maxX);
        settings.setContentWidth(natural[i], ValueType::absolute);
        headerCells.push_back(settings);
        headerCells.back().setBackgroundColor(theme.tableHeaderBackground);
    }

    pendingSpaceBefore = 0;
    auto start = out->length();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t i = 0; i < columns; ++i) {
            auto cell = std::make_shared<platform::TextTableBlock>(table, static_cast<int>(r), 1,
                                                                   static_cast<int>(i), 1);
            cell->shareSettings(r == 0 ? headerCells[i] : bodyCells[i]);
            table->addCell(cell);

            TextBlocks cellBlocks;
            cellBlocks.reserve(blocks.size() + 1); // a copy has no room for the cell
            cellBlocks.assign(blocks.begin(), blocks.end());
            cellBlocks.push_back(cell);
            auto style = makeParagraphStyle(2, 0, 0, std::move(cellBlocks));
            style.setAlignment(paragraphAlignment(node, i));
            appendBlock(texts[r * columns + i], std::move(style));
        }
    }
    pendingSpaceBefore = spacingAfter;
    if (blocks.empty()) {
        tables.push_back(RenderedTable{table, platform::Range(start, out->length() - start)});
    }
}

} // namespace quillmere
