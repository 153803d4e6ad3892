#pragma once
// A rendering of one parse made a few top-level blocks at a time, so that a long document shows
// its first screen at once and renders the rest in idle slices. The blocks rendered so far are
// always one run of consecutive top-level blocks: a rendering that starts at the top grows
// downwards only; one that starts further down grows downwards first, then upwards. Put
// together, the steps make exactly the text, attributes, headings and tables of
// MarkdownRenderer::render() of the same parse.

#include "core/document/ParsedMarkdown.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "platform/foundation/Range.hpp"
#include "platform/text/AttributedString.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillmere {

class RenderPass;

class SlicedRendering {
public:
    // One step of the rendering: `text` replaces the characters `replaced` of the text the steps
    // before made (an insertion at the end or at the start, or at the start the first block
    // again, rendered anew with what comes before it). Headings and tables are those of `text`,
    // their ranges in the whole text after the step.
    struct Piece {
        platform::Range replaced;
        const platform::AttributedString* text = nullptr; // valid until the next step
        std::vector<Heading> headings;
        std::vector<RenderedTable> tables;
    };

    // Source units a step renders at least (the blocks it takes are whole): about 15 ms of
    // rendering and putting into the text, in a busy moment.
    static constexpr std::int64_t defaultSliceLength = 16 * 1024;

    // The rendering starts at the top-level block that holds the source offset `start` (front
    // matter included; the length of the source or more: the last block). Main thread.
    SlicedRendering(const MarkdownRenderer& renderer, ParsedMarkdown parsed, std::int64_t start);
    ~SlicedRendering();
    SlicedRendering(const SlicedRendering&) = delete;
    SlicedRendering& operator=(const SlicedRendering&) = delete;

    bool isComplete() const { return first_ == 0 && end_ == blockCount_; }
    // Whether the rendering started at the top: then every heading got its final slug as it
    // was rendered (slugs count the headings before them); else see assignSlugs.
    bool startedAtTop() const { return startedAtTop_; }
    // Whether the blocks at the end of the document are rendered.
    bool hasEnd() const { return end_ == blockCount_; }
    // The parse and renderer this rendering was made with (the parse is empty once complete).
    const ParsedMarkdown& parsed() const { return parsed_; }
    const MarkdownRenderer& renderer() const { return renderer_; }
    // Whether the next step puts text in front of the text made so far.
    bool rendersUpwardsNext() const { return end_ == blockCount_ && first_ > 0; }
    // Renders blocks of at least `sliceLength` source units: downwards while any are left
    // there, then upwards. Nothing (a piece without text) once complete.
    Piece renderNext(std::int64_t sliceLength = defaultSliceLength);
    // The source units of the blocks rendered so far.
    std::int64_t renderedSourceLength() const { return renderedSource_; }

    // Gives each heading the slug of its title made unique in document order, as one
    // rendering of the whole document does.
    static void assignSlugs(std::vector<Heading>& headings);

private:
    Piece renderDownwards(std::int64_t sliceLength);
    Piece renderUpwards(std::int64_t sliceLength);
    // Renders block `index` (0 is the front matter when there is one) with the pass.
    void renderBlock(RenderPass& pass, std::size_t index) const;
    // Source units of block `index`; at least 1.
    std::int64_t sourceLength(std::size_t index) const;
    // Where block `index` ends in the source (UTF-16 units).
    std::int64_t sourceEnd(std::size_t index) const;
    std::unique_ptr<RenderPass> makePass(bool hasTextBefore) const;
    // Moves the pass's headings and tables into the piece, their ranges moved by `offset`.
    static void takeResults(RenderPass& pass, std::int64_t offset, Piece& piece);
    // The end of the document loses its closing line end, as in one rendering.
    static void dropClosingLineEnd(RenderPass& pass);
    void releaseParseIfComplete();

    MarkdownRenderer renderer_;
    ParsedMarkdown parsed_;       // kept until the rendering is complete
    std::size_t frontMatter_ = 0; // 1 when block 0 is the front matter, else 0
    std::size_t blockCount_ = 0;  // top-level blocks, the front matter counted
    bool startedAtTop_ = true;
    std::size_t first_ = 0; // the rendered blocks are [first_, end_)
    std::size_t end_ = 0;
    std::int64_t firstBlockLength_ = 0;     // UTF-16 units the text of block first_ takes
    std::int64_t renderedLength_ = 0;       // UTF-16 units of the text made so far
    std::int64_t renderedSource_ = 0;       // source units of the blocks rendered so far
    double pictureBudget_ = 0;              // pixels the passes may still decode
    std::unique_ptr<RenderPass> downwards_; // the pass that renders downwards, kept between steps
    std::unique_ptr<RenderPass> upwards_;   // the latest pass upwards; holds the last piece's text
};

} // namespace quillmere
