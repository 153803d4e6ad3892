#include "core/document/ParagraphLines.hpp"

#include "core/document/SourceMap.hpp"

#include <cmark-gfm/node.h>

#include <algorithm>
#include <string>

namespace quillmere {
namespace {

constexpr std::int32_t tabStop = 4;
// A block quote marker may be indented this much; more makes the line indented code or text.
constexpr std::int32_t maxMarkerIndent = 3;

// One line read as the block phase reads it: a byte offset and a column that tabs advance to the
// next stop, where a tab may be consumed only in part.
class LineCursor {
public:
    LineCursor(const char* data, std::int32_t length) : data_(data), length_(length) {}

    char at(std::int32_t index) const { return index < length_ ? data_[index] : '\0'; }
    std::int32_t offset() const { return offset_; }
    std::int32_t column() const { return column_; }
    bool isInsideTab() const { return partiallyConsumedTab_; }

    // The first byte from the offset that is not a space or tab, and its indentation in columns.
    std::int32_t firstNonspace(std::int32_t* indent) const {
        std::int32_t at = offset_;
        std::int32_t column = column_;
        for (;; ++at) {
            if (this->at(at) == ' ')
                column += 1;
            else if (this->at(at) == '\t')
                column += tabStop - column % tabStop;
            else
                break;
        }
        *indent = column - column_;
        return at;
    }

    // Moves on by `count` columns; a tab wider than what is left is consumed in part.
    void advanceColumns(std::int32_t count) {
        while (count > 0 && at(offset_) != '\0') {
            if (at(offset_) == '\t') {
                const std::int32_t toTab = tabStop - column_ % tabStop;
                partiallyConsumedTab_ = toTab > count;
                const std::int32_t step = std::min(count, toTab);
                column_ += step;
                offset_ += partiallyConsumedTab_ ? 0 : 1;
                count -= step;
            } else {
                partiallyConsumedTab_ = false;
                offset_ += 1;
                column_ += 1;
                count -= 1;
            }
        }
    }

private:
    const char* data_;
    std::int32_t length_;
    std::int32_t offset_ = 0;
    std::int32_t column_ = 0;
    bool partiallyConsumedTab_ = false;
};

// A lazy line (one that continues the paragraph without matching all its containers) is taken
// from where the matched containers stopped; a tab they consumed in part becomes the spaces up to
// its stop, so the content counts that many bytes before the byte after the tab.
std::int32_t lazyContentStart(const LineCursor& cursor) {
    if (!cursor.isInsideTab())
        return cursor.offset();
    return cursor.offset() + 1 - (tabStop - cursor.column() % tabStop);
}

} // namespace

void ParagraphLines::start(const cmark_node* block) {
    firstLine_ = block->start_line;
    blockOffset_ = block->start_column - 1 + block->internal_offset;
    starts_.clear();
    containers_.clear();
    if (block->end_line <= block->start_line)
        return; // one line: nothing to correct, the containers are never asked for
    for (const cmark_node* node = block->parent; node != nullptr; node = node->parent) {
        if (node->type == CMARK_NODE_BLOCK_QUOTE)
            containers_.push_back({true, 0});
        else if (node->type == CMARK_NODE_ITEM)
            containers_.push_back({false, node->as.list.marker_offset + node->as.list.padding});
    }
    std::reverse(containers_.begin(), containers_.end());
}

std::int32_t ParagraphLines::shift(std::int32_t line) {
    return line > firstLine_ ? contentStart(line) - blockOffset_ : 0;
}

std::int32_t ParagraphLines::contentStart(std::int32_t line) {
    if (line <= firstLine_)
        return 0;
    const auto index = static_cast<std::size_t>(line - firstLine_ - 1);
    if (index >= starts_.size())
        starts_.resize(index + 1, -1);
    if (starts_[index] < 0)
        starts_[index] = findContentStart(line);
    return starts_[index];
}

std::int32_t ParagraphLines::findContentStart(std::int32_t line) const {
    if (line > static_cast<std::int32_t>(body_.lineCount()))
        return blockOffset_;
    const auto index = static_cast<std::size_t>(line - 1);
    const std::int64_t start = body_.lineStartsUTF8[index];
    const std::int64_t end = index + 1 < body_.lineCount()
                                 ? body_.lineStartsUTF8[index + 1]
                                 : static_cast<std::int64_t>(body_.utf8().size());
    // Only the prefix is read: a line longer than the parser's columns can count is cut short.
    const auto length = static_cast<std::int32_t>(std::min<std::int64_t>(end - start, 1 << 30));
    LineCursor cursor(body_.utf8().data() + start, length);
    std::int32_t indent = 0;
    for (const Container& container : containers_) {
        const std::int32_t first = cursor.firstNonspace(&indent);
        if (container.isQuote) {
            if (indent > maxMarkerIndent || cursor.at(first) != '>')
                return lazyContentStart(cursor);
            cursor.advanceColumns(indent + 1);
            if (cursor.at(cursor.offset()) == ' ' || cursor.at(cursor.offset()) == '\t')
                cursor.advanceColumns(1);
        } else {
            if (indent < container.width)
                return lazyContentStart(cursor);
            cursor.advanceColumns(container.width);
        }
    }
    // Every container matched: the block's own line, its content from the first non-space.
    return cursor.firstNonspace(&indent);
}

} // namespace quillmere
