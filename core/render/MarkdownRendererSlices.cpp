/*
 * Cuts one rendering into steps over a window of top-level blocks, [first_, end_), which starts
 * empty at the block found by binary search and grows by whole blocks. Downward steps share a
 * single pass, so its state runs on between them; each upward step has a new pass and may replace
 * the first block made before. What is left of the picture budget goes from step to step. Pieces
 * must be applied in the order they come, since their ranges count on the earlier ones.
 */
#include "core/render/MarkdownRendererSlices.hpp"

#include "core/render/RenderPass.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/Task.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

namespace quillmere {

SlicedRendering::SlicedRendering(const MarkdownRenderer& renderer, ParsedMarkdown parsed,
                                 std::int64_t start)
    : renderer_(renderer), parsed_(std::move(parsed)), frontMatter_(parsed_.frontMatter() ? 1 : 0),
      blockCount_(frontMatter_ + childBlocks(parsed_.document()).size()),
      pictureBudget_(renderer.pictureBudget) {
    platform::checkMainThread();
    // The block that holds the start: the first whose source reaches past it. Blocks follow
    // each other in the source.
    std::size_t low = 0;
    // Starting at the last block, not past it, makes a start beyond the source end there. With
    // blocks ending at 10, 25 and 40, start 10 gives block 1, as an end is exclusive, and start 99
    // gives block 2.
    std::size_t high = blockCount_ == 0 ? 0 : blockCount_ - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (sourceEnd(middle) > start)
            high = middle;
        else
            low = middle + 1;
    }
    first_ = end_ = low;
    startedAtTop_ = low == 0;
}

std::int64_t SlicedRendering::sourceEnd(std::size_t index) const {
    if (index < frontMatter_)
        return std::int64_t(parsed_.frontMatter()->yaml().size());
    // A block without a position (none is expected) counts as reaching past any start.
    const std::optional<platform::Range> range =
        parsed_.sourceRange(*childBlocks(parsed_.document())[index - frontMatter_]);
    return range ? range->max() : std::numeric_limits<std::int64_t>::max();
}

SlicedRendering::~SlicedRendering() = default;

std::unique_ptr<RenderPass> SlicedRendering::makePass(bool hasTextBefore) const {
    auto pass =
        std::make_unique<RenderPass>(renderer_.theme, renderer_.baseURL, renderer_.imageLoader);
    pass->pictureScale = renderer_.pictureScale;
    pass->hasTextBefore = hasTextBefore;
    return pass;
}

// The minimum of 1 lets a block without length or position still count towards the slice limit.
std::int64_t SlicedRendering::sourceLength(std::size_t index) const {
    if (index < frontMatter_)
        return std::max<std::int64_t>(1, std::int64_t(parsed_.frontMatter()->yaml().size()));
    const SyntaxNode& node = *childBlocks(parsed_.document())[index - frontMatter_];
    const std::optional<platform::Range> range = parsed_.sourceRange(node);
    return range ? std::max<std::int64_t>(1, range->length) : 1;
}

void SlicedRendering::renderBlock(RenderPass& pass, std::size_t index) const {
    const Theme& theme = renderer_.theme;
    if (index < frontMatter_) {
        pass.renderCodeBlock(parsed_.frontMatter()->yaml(), {}, theme.secondaryText, 0,
                             theme.blockSpacing + 4);
        return;
    }
    // As RenderPass::renderBlocks does for the document's children.
    const bool isLast = index + 1 == blockCount_;
    pass.renderBlock(*childBlocks(parsed_.document())[index - frontMatter_], {}, theme.text, 0, 0,
                     isLast ? 0 : theme.blockSpacing);
}

void SlicedRendering::takeResults(RenderPass& pass, std::int64_t offset, Piece& piece) {
    for (Heading& heading : pass.headings) {
        heading.range.location += offset;
        piece.headings.push_back(std::move(heading));
    }
    pass.headings.clear();
    for (RenderedTable& table : pass.tables) {
        table.range.location += offset;
        piece.tables.push_back(std::move(table));
    }
    pass.tables.clear();
}

void SlicedRendering::dropClosingLineEnd(RenderPass& pass) {
    const std::int64_t length = pass.out->length();
    if (length == 0 || pass.out->string()[std::size_t(length - 1)] != u'\n')
        return;
    pass.out->deleteCharacters(platform::Range(length - 1, 1));
    // A table at 4 with length 6 in a text of 10 is cut to 5 once the text has 9 characters.
    for (RenderedTable& table : pass.tables)
        table.range.length =
            std::min(table.range.length, pass.out->length() - table.range.location);
}

SlicedRendering::Piece SlicedRendering::renderNext(std::int64_t sliceLength) {
    platform::checkMainThread();
    if (end_ < blockCount_)
        return renderDownwards(sliceLength);
    if (first_ > 0)
        return renderUpwards(sliceLength);
    return Piece{platform::Range(renderedLength_, 0), nullptr, {}, {}};
}

SlicedRendering::Piece SlicedRendering::renderDownwards(std::int64_t sliceLength) {
    if (!downwards_)
        downwards_ = makePass(first_ > 0);
    RenderPass& pass = *downwards_;
    // Only the text is emptied: space owed to the next block stays in the pass. The previous piece
    // points at this same text, so it must have been used by now.
    pass.out->deleteCharacters(platform::Range(0, pass.out->length()));
    pass.remainingPictureBudget = pictureBudget_;
    const bool isFirstStep = first_ == end_;
    std::int64_t rendered = 0;
    while (end_ < blockCount_ && rendered < sliceLength) {
        rendered += sourceLength(end_);
        renderedSource_ += sourceLength(end_);
        renderBlock(pass, end_);
        // Kept because a later upward step may have to replace exactly this block's text.
        if (isFirstStep && end_ == first_)
            firstBlockLength_ = pass.out->length();
        ++end_;
    }
    pictureBudget_ = pass.remainingPictureBudget;
    Piece piece{platform::Range(renderedLength_, 0), pass.out.get(), {}, {}};
    if (end_ == blockCount_) {
        // With 50 characters made before, the piece replaces the one at 49 with nothing, and
        // renderedLength_ becomes 49.
        if (pass.out->length() == 0 && renderedLength_ > 0) {
            // The last blocks made no text: the line end to drop closes the text made before.
            piece.replaced = platform::Range(renderedLength_ - 1, 1);
        }
        dropClosingLineEnd(pass);
        // The first block is also the last one, so its length is taken again without the line end.
        if (isFirstStep && first_ + 1 == end_)
            firstBlockLength_ = pass.out->length();
    }
    takeResults(pass, piece.replaced.location, piece);
    renderedLength_ += pass.out->length() - piece.replaced.length;
    if (renderedLength_ > 0)
        pass.hasTextBefore = true;
    releaseParseIfComplete();
    return piece;
}

SlicedRendering::Piece SlicedRendering::renderUpwards(std::int64_t sliceLength) {
    // The text above is rendered by a pass of its own, downwards from the first block it takes,
    // as one rendering would render it.
    downwards_.reset();
    std::size_t from = first_;
    std::int64_t rendered = 0;
    // Walks back over whole blocks until the slice is filled: from first_ 3, with blocks 2 and 1
    // of 60 and 50 units and a slice of 100, it stops at 1.
    while (from > 0 && rendered < sliceLength)
        rendered += sourceLength(--from);
    renderedSource_ += rendered;
    upwards_ = makePass(from > 0);
    RenderPass& pass = *upwards_;
    pass.remainingPictureBudget = pictureBudget_;
    // -1 means not yet measured, since a block may make no text and have length 0.
    std::int64_t firstLength = -1;
    for (std::size_t index = from; index < first_; ++index) {
        renderBlock(pass, index);
        if (firstLength < 0)
            firstLength = pass.out->length();
    }
    Piece piece{platform::Range(0, 0), pass.out.get(), {}, {}};
    // A table leaves space owed to the block after it: that block, rendered already, is
    // rendered again with what it is owed.
    if (pass.pendingSpaceBefore > 0 && first_ < end_) {
        renderBlock(pass, first_);
        if (first_ + 1 == blockCount_)
            dropClosingLineEnd(pass);
        // The new copy of the first block stands at the end of this piece, so the old one must go.
        // If it took 30 characters and the piece has 200, the whole text grows by 170.
        piece.replaced = platform::Range(0, firstBlockLength_);
    }
    pictureBudget_ = pass.remainingPictureBudget;
    takeResults(pass, 0, piece);
    renderedLength_ += pass.out->length() - piece.replaced.length;
    // Set only after the old length has served for the replaced range; from here on, block `from`
    // is the first.
    firstBlockLength_ = firstLength;
    first_ = from;
    releaseParseIfComplete();
    return piece;
}

void SlicedRendering::releaseParseIfComplete() {
    // Nothing more needs the parse: its tree is often larger than the text.
    if (isComplete() && blockCount_ > 0) {
        // Its tree takes a good part of a second to free in a long text: a worker frees it
        // (and gives the pages back).
        platform::Task::run(
            [parsed = std::exchange(parsed_,
                                    ParsedMarkdown(std::u16string()))]() mutable -> platform::Task {
                auto release = [parsed = std::move(parsed)]() mutable {
                    // Read before the parse is emptied, as the size would be 0 afterwards. The
                    // estimate is 8 bytes for each source unit.
                    const std::size_t bytes = parsed.source().size() * sizeof(char16_t) * 4;
                    parsed = ParsedMarkdown(std::u16string());
                    platform::noteLargeRelease(bytes);
                };
                co_await platform::detached(platform::TaskPriority::background, std::move(release));
            });
        // With all three at 0, isComplete() stays true, renderNext() returns empty pieces, and no
        // index reaches into the emptied parse. It also keeps this release from running twice.
        blockCount_ = 0;
        first_ = end_ = 0;
    }
}

void SlicedRendering::assignSlugs(std::vector<Heading>& headings) {
    // As RenderPass::nextSlug, over the headings in document order.
    std::unordered_map<std::u16string, int> counts;
    for (Heading& heading : headings) {
        std::u16string base = MarkdownRenderer::slug(heading.title);
        // The count before this heading decides the suffix: three headings titled "Setup" get
        // setup, setup-1 and setup-2.
        const int used = counts[base]++;
        if (used == 0) {
            heading.slug = std::move(base);
            continue;
        }
        const std::string number = std::to_string(used);
        heading.slug = base + u"-" + std::u16string(number.begin(), number.end());
    }
}

} // namespace quillmere
