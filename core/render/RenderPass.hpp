#pragma once

// The rendering pass: one per render() call. Private to the renderer; its operations are split
// over RenderPass*.cpp by construct (driver, inlines, links, blocks, quotes, lists, code,
// images, tables).

#include "core/document/ParsedMarkdown.hpp"
#include "core/document/SyntaxNode.hpp"
#include "core/render/CellMeasurer.hpp"
#include "core/render/FontVariants.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "core/render/Theme.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/text/MutableAttributedString.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextBlock.hpp"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillmere {

class SymbolAttachmentCell;

using TextBlocks = std::vector<std::shared_ptr<platform::TextBlock>>;
// Blocks to render in order: a node's children, seen in place, or a list of nodes.
using SyntaxNodes = std::span<const SyntaxNode* const>;

class RenderPass {
public:
    // The style copied down the inline tree.
    struct InlineStyle {
        platform::Font font;
        platform::Color color;
        bool strikethrough = false;
        // The URL of the link around the text: one of the pass's resolved links, which live as
        // long as the pass, so that styles are copied without copying URLs.
        const platform::URL* link = nullptr;

        // Font and colour always; strike (1) and link only when set.
        platform::AttributeDictionary attributes() const;
    };

    // A callout's look: the title line, the bar colour and the marker's length in characters.
    struct Callout {
        std::u16string title;
        platform::Color color;
        std::size_t markerLength = 0;
    };
    struct CalloutEntry {
        std::u16string marker; // upper case
        std::u16string title;
        platform::Color color;
    };
    static const std::vector<CalloutEntry>& callouts();

    RenderPass(Theme theme, std::optional<platform::URL> baseURL,
               MarkdownRenderer::ImageLoader imageLoader);
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;

    // Driver and paragraph append.
    RenderedMarkdown renderDocument(const ParsedMarkdown& parsed);
    void renderBlocks(SyntaxNodes nodes, const TextBlocks& blocks, const platform::Color& color,
                      int depth, double indent, double spacingAfter);
    // Appends content as one paragraph in the style, which it takes over.
    void appendBlock(const platform::AttributedString& content,
                     platform::MutableParagraphStyle&& style);
    // The string a paragraph, heading, list line or code line is built in, emptied. There is one
    // for the whole pass: each block is appended to out before the next one is built, and reusing
    // the string spares allocating and growing a new one for every block.
    platform::MutableAttributedString& emptiedBlockText();

    // Blocks: dispatch, paragraphs, headings, HTML blocks.
    void renderBlock(const SyntaxNode& node, const TextBlocks& blocks, const platform::Color& color,
                     int depth, double indent, double spacingAfter);
    void renderParagraph(const SyntaxNode& node, const TextBlocks& blocks,
                         const platform::Color& color, double indent, double spacingAfter);
    void renderHeading(const SyntaxNode& node, const TextBlocks& blocks,
                       const platform::Color& color, double indent, double spacingAfter);
    void renderHTMLBlock(const SyntaxNode& node, const TextBlocks& blocks, double indent,
                         double spacingAfter);
    std::u16string nextSlug(const std::u16string& title);

    // Block quotes and callouts.
    void renderBlockQuote(const SyntaxNode& node, const TextBlocks& blocks,
                          const platform::Color& color, int depth, double indent,
                          double spacingAfter);
    static std::optional<Callout> callout(const SyntaxNode* firstChild);

    // Lists.
    void renderList(SyntaxNodes items, bool ordered, std::uint64_t start, const TextBlocks& blocks,
                    const platform::Color& color, int depth, double indent, double spacingAfter);
    static bool isLoose(SyntaxNodes items);
    // Points, unrounded, of a list number label in the body font.
    double numberLabelWidth(const std::u16string& label);

    // Code blocks and thematic breaks.
    void renderCodeBlock(std::u16string_view code, const TextBlocks& blocks,
                         const platform::Color& color, double indent, double spacingAfter);
    void renderThematicBreak(const TextBlocks& blocks, double indent, double spacingAfter);

    // Tables.
    void renderTable(const SyntaxNode& node, const TextBlocks& blocks, const platform::Color& color,
                     double indent, double spacingAfter);
    static std::vector<double> minimumColumnWidths(const std::vector<double>& natural,
                                                   const std::vector<double>& minimum);
    static std::vector<double> comfortableColumnWidths(const std::vector<double>& natural,
                                                       const std::vector<double>& minimum);
    static double longestWordWidth(const platform::AttributedString& text);

    // Inlines.
    // Appends the rendered children of node.
    void renderInlines(const SyntaxNode& node, const InlineStyle& style,
                       platform::MutableAttributedString& into);
    void renderInline(const SyntaxNode& node, const InlineStyle& style,
                      platform::MutableAttributedString& into);
    std::u16string consumeSkippedPrefix(std::u16string_view text);
    // The literal of a node as UTF-16, valid until the next call: converted into one buffer for
    // every node, since text nodes are most of a document and each would otherwise allocate.
    std::u16string_view literalTextOf(const SyntaxNode& node);

    // Links and images.
    // The URL a destination leads to; the reference lives as long as the pass.
    const std::optional<platform::URL>&
    resolveLink(const std::optional<std::u16string>& destination);
    void renderImage(const SyntaxNode& node, const InlineStyle& style,
                     platform::MutableAttributedString& into);
    // The cell of the placeholder of a picture that cannot be shown, at a point size.
    std::shared_ptr<SymbolAttachmentCell> missingPictureCell(double pointSize);
    // The picture at a URL from the image loader, asked once per URL; nothing when it cannot be
    // loaded or its pixels go beyond what is left of the budget.
    const std::optional<platform::Image>& picture(const platform::URL& url);

private:
    void renderChildren(const SyntaxNode& node, const InlineStyle& style,
                        platform::MutableAttributedString& into);
    void renderInlineHTML(const SyntaxNode& node, const InlineStyle& style,
                          platform::MutableAttributedString& into);
    void renderInlineCode(const SyntaxNode& node, const InlineStyle& style,
                          platform::MutableAttributedString& into);
    void renderLink(const SyntaxNode& node, const InlineStyle& style,
                    platform::MutableAttributedString& into);
    void renderListItem(const SyntaxNode& item, const std::u16string& label,
                        const struct ListMetrics& metrics, const TextBlocks& blocks,
                        const platform::Color& color, int depth, double spacingAfter);
    platform::Font bodyFont() const { return bodyFont_; }

public:
    // How a text run's attributes derive from its inline style.
    enum class RunKind { text, code, html };
    // The attributes of a run in a style, shared between runs of equal style so that the text's
    // runs share dictionaries (and merge) instead of each holding a copy.
    // The reference is valid until the next call.
    const platform::AttributeDictionary& runAttributes(const InlineStyle& style,
                                                       RunKind kind = RunKind::text);
    // System fonts by size and weight, looked up in the font registry once per rendering.
    platform::Font systemFont(double size,
                              platform::FontWeight weight = platform::FontWeight::regular);
    platform::Font monospacedFont(double size, platform::FontWeight weight);

private:
    struct CachedRunAttributes {
        InlineStyle style;
        RunKind kind;
        platform::AttributeDictionary attributes;
    };
    struct CachedFont {
        bool isMonospaced;
        double size;
        platform::FontWeight weight;
        platform::Font font;
    };
    // The attributes of a style without a link, made and remembered on a miss.
    const platform::AttributeDictionary& unlinkedRunAttributes(const InlineStyle& style,
                                                               RunKind kind);
    std::vector<CachedRunAttributes> runAttributesCache_;      // styles without links; newest last
    std::optional<CachedRunAttributes> lastLinkRunAttributes_; // the latest style with a link

    // A paragraph style in use, and the run dictionaries of the rendering's text made from
    // run attributes by adding it (plain, styled), bounded.
    struct StyledRuns {
        const platform::ParagraphStyle* style; // held by paragraphStyle
        platform::AttributeValue paragraphStyle;
        std::vector<std::pair<platform::AttributeDictionary, platform::AttributeDictionary>> runs;
    };
    // Makes the style the one of the block being appended: a style equal to one used lately is
    // taken again with the dictionaries made for it.
    void useParagraphStyle(platform::MutableParagraphStyle&& style);
    const platform::AttributeDictionary&
    styledRunAttributes(const platform::AttributeDictionary& run);
    // The styles used lately, most recent first, bounded: those without text blocks, and those
    // with (a text block belongs to one quote, code block or table cell, so those styles are
    // seldom seen again once it ends, and must not push the others out).
    std::vector<StyledRuns> paragraphStyles_;
    std::vector<StyledRuns> blockParagraphStyles_;
    StyledRuns* currentStyle_ = nullptr; // the front of one of the lists
    std::vector<CachedFont> fontCache_;
    // The link a non-empty destination resolves to, uncached, and the results so far.
    std::optional<platform::URL> resolvedLink(const std::u16string& destination) const;
    std::unordered_map<std::u16string, std::optional<platform::URL>> resolvedLinks_;
    platform::MutableAttributedString blockText_; // see emptiedBlockText
    std::u16string literalBuffer_;                // see literalTextOf
    std::vector<std::pair<double, std::shared_ptr<SymbolAttachmentCell>>>
        missingPictureCells_; // by point size; see missingPictureCell
    // Pictures by pictureKey. Every one is asked for at the same width and scale, so the key
    // alone names a decoded size; a picture referred to again shares the first one's pixels.
    std::unordered_map<std::string, std::optional<platform::Image>> pictures_;
    // The file's device and inode for a URL of an existing local file, else the URL's text.
    static std::string pictureKey(const platform::URL& url);
    CellMeasurer measurer;      // measures table cells for the whole rendering
    platform::Font bodyFont_;   // the system font of theme.bodySize
    platform::Font numberFont_; // the same with digits of equal width, for list numbers
    platform::Font headingFont(int level);
    std::vector<std::pair<int, platform::Font>> headingFonts_;
    std::map<std::u16string, double> numberLabelWidths_; // see numberLabelWidth

public:
    Theme theme;
    std::optional<platform::URL> baseURL;
    MarkdownRenderer::ImageLoader imageLoader;
    double pictureScale = 1; // pixels a point pictures are decoded at
    double remainingPictureBudget = MarkdownRenderer::defaultPictureBudget; // pixels left
    const std::shared_ptr<platform::MutableAttributedString> out; // grows only by appendBlock
    FontVariants fonts;
    std::vector<Heading> headings;
    std::unordered_map<std::u16string, int> slugCounts; // uses of each base slug so far
    std::vector<RenderedTable> tables;
    double pendingSpaceBefore = 0;      // points the next block owes the one before (after a table)
    std::size_t skipCharacters = 0;     // characters still to drop from the following text runs
    bool trimLeadingWhitespace = false; // drop white space at the start of the following text
    // Whether the rendering has text before out: a pass that renders a later part of a
    // document on its own (see SlicedRendering) starts with out empty.
    bool hasTextBefore = false;

    // Guards against pathological nesting (thousands of nested quotes or emphasis): past these
    // depths a subtree is rendered flat, without recursion, so the stack stays bounded.
    static constexpr int maxContainerDepth = 100;
    static constexpr int maxInlineDepth = 200;
    int containerDepth = 0; // containers (quotes, lists, items) entered by renderBlock
    int inlineDepth = 0;    // inline nodes with children entered by renderInline

private:
    void renderFlattenedBlocks(const SyntaxNode& node, const TextBlocks& blocks,
                               const platform::Color& color, int depth, double indent,
                               double spacingAfter);
    void renderFlattenedInlines(const SyntaxNode& node, const InlineStyle& style,
                                platform::MutableAttributedString& into);
};

// A new paragraph style with every property of a new style except these.
platform::MutableParagraphStyle makeParagraphStyle(double lineSpacing, double indent,
                                                   double spacingAfter, TextBlocks textBlocks);

// Rounds halves away from zero, as every font size derived by a factor is.
double roundedPoints(double value);

// The children of a node, in order, as the driver takes them.
SyntaxNodes childBlocks(const SyntaxNode& node);

// A link's destination or an image's source as UTF-16; nothing when it has none.
std::optional<std::u16string> destinationText(const SyntaxNode& node);

} // namespace quillmere
