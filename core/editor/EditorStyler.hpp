#pragma once

#include "core/editor/SyntaxSnapshot.hpp"
#include "core/render/FontVariants.hpp"
#include "core/render/Theme.hpp"
#include "platform/foundation/Range.hpp"
#include "platform/text/AttributeDictionary.hpp"
#include "platform/text/AttributeDictionaryInterner.hpp"
#include "platform/text/MutableAttributedString.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextStorage.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmere {

// Turns the tokens of a SyntaxSnapshot into the attributes of the editor's source text: large
// bold headings, bold and italic spans, code in a monospaced face on a rounded background,
// faint syntax marks, muted quotes and hanging indents under list and quote prefixes.
//
// The editor keeps the segments that apply() returns and hands them back with the next
// snapshot; only the run of segments that differs is styled again, and only attributes that
// differ from the storage's reach it, so a keystroke in a long text leaves the rest of the text
// (and its layout) alone. One styler per editor view, used on the main thread; its caches of
// fonts, paragraph styles and prefix widths live as long as it does and only grow (the theme
// never changes: a new look needs a new styler).
class EditorStyler {
public:
    using Segment = SyntaxSnapshot::Segment;

    explicit EditorStyler(Theme theme);

    const Theme& theme() const { return theme_; }

    // The attributes of text no token covers, also the editor's typing attributes: body font,
    // text colour and the indent style for 0.
    platform::AttributeDictionary baseAttributes();

    // Restyles the segments of `snapshot` that differ from `applied` (the list the previous call
    // returned, or empty after a full restyle) and returns the list to pass next time. `edited`
    // is the range of the current text that changed since that call; segments that touch it are
    // styled again even when their signature did not change. A snapshot of a text of another
    // length than the storage's is refused: `applied` comes back and nothing is written.
    std::vector<Segment> apply(const SyntaxSnapshot& snapshot, platform::TextStorage& storage,
                               const std::vector<Segment>& applied,
                               std::optional<platform::Range> edited);
    // The same, taking the snapshot's segments over instead of copying them: in a long text
    // the list is longer than anything apply styles.
    std::vector<Segment> apply(SyntaxSnapshot&& snapshot, platform::TextStorage& storage,
                               const std::vector<Segment>& applied,
                               std::optional<platform::Range> edited);

    // The two halves of apply(), for an editor that styles a long change in slices. The range
    // of the text that the segments of `snapshot` differing from `applied` cover (see apply),
    // or nothing when every segment is as applied. Nothing is written.
    std::optional<platform::Range> changedRange(const SyntaxSnapshot& snapshot,
                                                const std::vector<Segment>& applied,
                                                std::optional<platform::Range> edited);
    // Styles every segment of `segments` (those of one snapshot, whose tokens are `tokens`) that
    // meets `range`, whole, and returns the range of the text they cover: a point styles the
    // segment around it. Segments of a text of another length than the storage's style nothing
    // and an empty range comes back.
    platform::Range restyleSegments(std::span<const Segment> segments,
                                    std::span<const SyntaxToken> tokens, platform::Range range,
                                    platform::TextStorage& storage);

    // A styled copy of a whole text, as the editor would show it.
    platform::AttributedString styled(std::u16string_view text);

    // The characters of `range` of `text` with base attributes and then the attributes of each
    // token of `tokens` in order (offsets of the whole text). A token reaching outside the range
    // is dropped whole, never clipped.
    platform::MutableAttributedString styledFragment(std::u16string_view text,
                                                     platform::Range range,
                                                     std::span<const SyntaxToken> tokens);

    // Gives every character of `range` of `storage` exactly `attributes`, writing only over the
    // stretches whose attributes differ, so text that already matches is not touched at all.
    void setAttributesIfChanged(const platform::AttributeDictionary& attributes,
                                platform::Range range, platform::TextStorage& storage);

    // Paragraph style of body text with lines after the first indented by headIndent points.
    std::shared_ptr<const platform::ParagraphStyle> indentStyle(double headIndent);
    // Paragraph style of a heading of `level` whose token starts at `location` of the text.
    std::shared_ptr<const platform::ParagraphStyle> headingStyle(int level, std::int64_t location);
    // Paragraph style of code blocks.
    std::shared_ptr<const platform::ParagraphStyle> codeStyle();
    // Default tab interval of body text, in points.
    double tabInterval();
    // Hanging indent under a list or quote prefix (tabs measured as four spaces), in points.
    double prefixWidth(const std::u16string& prefix);

private:
    // Segments next[first] ... next[last] (inclusive) differ from what was applied.
    struct ChangedRun {
        std::size_t first;
        std::size_t last;
    };

    // Restyles what changed; false when the snapshot does not fit the storage.
    bool restyleChangedRun(const SyntaxSnapshot& snapshot, platform::TextStorage& storage,
                           const std::vector<Segment>& applied,
                           std::optional<platform::Range> edited);
    // The run of new segments to style again, or nothing when every segment is as applied.
    // `near` is the index of a segment near the edit, where the search for it starts.
    static std::optional<ChangedRun> changedRun(const std::vector<Segment>& next,
                                                const std::vector<Segment>& applied,
                                                std::optional<platform::Range> edited,
                                                std::size_t near);
    // Styles segments[first] ... segments[last] (inclusive) with their tokens.
    void styleSegments(std::span<const Segment> segments, std::span<const SyntaxToken> tokens,
                       std::size_t first, std::size_t last, platform::TextStorage& storage);
    // styledFragment() of text that is already cut out: `text` starts at `location` of the
    // whole text, in whose offsets the tokens are.
    platform::MutableAttributedString styledText(std::u16string text, std::int64_t location,
                                                 std::span<const SyntaxToken> tokens);
    void applyToken(platform::MutableAttributedString& fragment, const SyntaxToken& token,
                    platform::Range range);
    void applyHeading(platform::MutableAttributedString& fragment, int level, std::int64_t location,
                      platform::Range range);
    void applyMonospacedTransform(platform::MutableAttributedString& fragment,
                                  platform::Range range);
    void applyTraitTransform(platform::MutableAttributedString& fragment, platform::Range range,
                             platform::SymbolicTraits traits);
    void applyHangingIndents(platform::MutableAttributedString& fragment, platform::Range range);
    void setForeground(platform::MutableAttributedString& fragment, const platform::Color& color,
                       platform::Range range);

    const Theme theme_;
    FontVariants fonts_; // bold and italic variants made for strong and emphasis
    // Indent styles by head indent in points.
    std::unordered_map<double, std::shared_ptr<const platform::ParagraphStyle>> indentStyles_;
    // Measured widths (points, whole) of list and quote prefixes, by prefix text with its tabs.
    std::unordered_map<std::u16string, double> prefixWidths_;
    std::optional<platform::AttributeDictionary> baseAttributes_; // made on first use
    // Index of the first segment the last apply styled again: typing goes on where it was, so
    // the next edit is usually in that segment or near it.
    std::size_t lastChangedSegment_ = 0;
    std::optional<double> tabInterval_;                         // points; made on first use
    std::shared_ptr<const platform::ParagraphStyle> codeStyle_; // null until first use
    // Heading styles by key: the level, negated for a heading that starts the text.
    std::unordered_map<int, std::shared_ptr<const platform::ParagraphStyle>> headingStyles_;
    // The dictionaries written into the storage, one of each (see restyleChangedRun).
    platform::AttributeDictionaryInterner interned_;
};

} // namespace quillmere
