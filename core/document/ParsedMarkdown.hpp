#pragma once

#include "core/document/FrontMatter.hpp"
#include "core/document/Heading.hpp"
#include "core/document/SourceMap.hpp"
#include "core/document/SyntaxTree.hpp"
#include "platform/foundation/Range.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// One parse of one whole Markdown text: the text, its front matter, the syntax tree of the body
// behind the front matter and the SourceMap that turns tree positions into UTF-16 offsets of the
// whole text. Immutable; copies share one parse, so copying and moving are cheap and any thread
// may build or read one.
class ParsedMarkdown {
public:
    // Parses the whole text; never fails; any thread.
    explicit ParsedMarkdown(std::u16string source);

    const std::u16string& source() const { return state_->source; }
    const std::optional<FrontMatter>& frontMatter() const { return state_->frontMatter; }
    // The tree of the body: the text after the front matter, or the whole text without one.
    const SyntaxNode& document() const { return state_->tree->document(); }
    // Built over the body; its base offset is the front matter's UTF-16 length, or 0.
    const SourceMap& map() const { return state_->map; }
    // The tree that owns document() and every node below it.
    const std::shared_ptr<const SyntaxTree>& tree() const { return state_->tree; }

    // Frees the memory that parses gone keep for the next one (tree blocks and line tables;
    // a long text's is several times its size); answers the bytes freed. The next parse is as
    // fast as the first one was. Any thread.
    static std::size_t releasePooledMemory();

    // The headings in document order, walked anew on each call.
    std::vector<Heading> outline() const;

    // The node's range in the whole source (a node of this parse's tree), or nothing when it
    // has no position or starts beyond the text. Never runs past the end of the text.
    std::optional<platform::Range> sourceRange(const SyntaxNode& node) const;

    // The node's text: text runs and inline code as they read, a space for each line break,
    // everything else through its children with nothing between them.
    static std::u16string plainText(const SyntaxNode& node);

private:
    // The walk behind outline(): headings of the node and below it, in pre-order.
    void collectOutline(const SyntaxNode& node, std::vector<Heading>& into) const;

    struct State {
        std::u16string source;
        std::optional<FrontMatter> frontMatter;
        SourceMap map;
        std::shared_ptr<const SyntaxTree> tree;
    };
    std::shared_ptr<const State> state_;
};

} // namespace quillmere
