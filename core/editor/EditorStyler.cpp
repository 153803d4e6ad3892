#include "core/editor/EditorStyler.hpp"

#include "core/editor/MarkdownEditing.hpp"
#include "core/layout/QuillmereLayoutManager.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/TextLines.hpp"
#include "platform/graphics/Font.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillmere {

using platform::AttributeDictionary;
using platform::Font;
using platform::MutableAttributedString;
using platform::MutableParagraphStyle;
using platform::ParagraphStyle;
using platform::Range;
namespace AttributeName = platform::AttributeName;

namespace {

// Width in points, rounded up to a whole point, of a text drawn in one font: layout values
// measured from text are whole points so that lines line up however the text is drawn.
double measuredWidth(std::u16string_view text, const Font& font) {
    return std::ceil(platform::measureText(text, font).width);
}

// The four spaces a tab stands for when a prefix is measured and a tab interval is made.
constexpr std::u16string_view fourSpaces = u"    ";

std::shared_ptr<const ParagraphStyle> frozen(const MutableParagraphStyle& style) {
    return style.copy();
}

// The part of range that lies inside a text of `length` units.
Range clampedRange(Range range, std::int64_t length) {
    const std::int64_t location = std::clamp<std::int64_t>(range.location, 0, length);
    const std::int64_t end = std::clamp<std::int64_t>(range.max(), location, length);
    return {location, end - location};
}

} // namespace

EditorStyler::EditorStyler(Theme theme) : theme_(std::move(theme)) {}

AttributeDictionary EditorStyler::baseAttributes() {
    // Made once: every styled fragment starts from it, and copies share its entries, so text
    // styled at different times compares equal at the cost of a pointer comparison.
    if (!baseAttributes_)
        baseAttributes_ = AttributeDictionary{
            {AttributeName::font, theme_.bodyFont()},
            {AttributeName::foregroundColor, theme_.text},
            {AttributeName::paragraphStyle, indentStyle(0)},
        };
    return *baseAttributes_;
}

// MARK: - Caches

double EditorStyler::tabInterval() {
    if (!tabInterval_)
        tabInterval_ = measuredWidth(fourSpaces, theme_.bodyFont());
    return *tabInterval_;
}

std::shared_ptr<const ParagraphStyle> EditorStyler::indentStyle(double headIndent) {
    if (auto found = indentStyles_.find(headIndent); found != indentStyles_.end())
        return found->second;
    MutableParagraphStyle style;
    style.setLineSpacing(theme_.lineSpacing);
    style.setHeadIndent(headIndent);
    // No tab stops: every tab advances to the next multiple of the default interval.
    style.setDefaultTabInterval(tabInterval());
    auto result = frozen(style);
    indentStyles_.emplace(headIndent, result);
    return result;
}

std::shared_ptr<const ParagraphStyle> EditorStyler::headingStyle(int level, std::int64_t location) {
    // A heading that starts the text gets no space above it, so it has a key of its own.
    const bool startsText = location == 0;
    const int key = startsText ? -level : level;
    if (auto found = headingStyles_.find(key); found != headingStyles_.end())
        return found->second;
    MutableParagraphStyle style;
    style.setParagraphStyle(*indentStyle(0));
    style.setLineSpacing(2);
    style.setParagraphSpacingBefore(startsText ? 0 : (level <= 2 ? 4 : 2));
    style.setParagraphSpacing(2);
    auto result = frozen(style);
    headingStyles_.emplace(key, result);
    return result;
}

std::shared_ptr<const ParagraphStyle> EditorStyler::codeStyle() {
    if (codeStyle_)
        return codeStyle_;
    MutableParagraphStyle style;
    style.setLineSpacing(3);
    style.setFirstLineHeadIndent(12);
    style.setHeadIndent(12);
    style.setTailIndent(-12); // 12 points in from the right edge
    const Font codeFont =
        Font::monospacedSystemFont(theme_.codeSize(), platform::FontWeight::regular);
    style.setDefaultTabInterval(measuredWidth(fourSpaces, codeFont));
    codeStyle_ = frozen(style);
    return codeStyle_;
}

double EditorStyler::prefixWidth(const std::u16string& prefix) {
    if (auto found = prefixWidths_.find(prefix); found != prefixWidths_.end())
        return found->second;
    std::u16string measured;
    measured.reserve(prefix.size());
    for (char16_t unit : prefix) {
        if (unit == u'\t')
            measured += fourSpaces;
        else
            measured += unit;
    }
    const double width = measuredWidth(measured, theme_.bodyFont());
    prefixWidths_.emplace(prefix, width); // keyed by the prefix as written, tabs and all
    return width;
}

// MARK: - Writing into the storage

std::vector<EditorStyler::Segment> EditorStyler::apply(const SyntaxSnapshot& snapshot,
                                                       platform::TextStorage& storage,
                                                       const std::vector<Segment>& applied,
                                                       std::optional<Range> edited) {
    if (!restyleChangedRun(snapshot, storage, applied, edited))
        return applied;
    return snapshot.segments();
}

std::vector<EditorStyler::Segment> EditorStyler::apply(SyntaxSnapshot&& snapshot,
                                                       platform::TextStorage& storage,
                                                       const std::vector<Segment>& applied,
                                                       std::optional<Range> edited) {
    if (!restyleChangedRun(snapshot, storage, applied, edited))
        return applied;
    return std::move(snapshot).takeSegments();
}

bool EditorStyler::restyleChangedRun(const SyntaxSnapshot& snapshot, platform::TextStorage& storage,
                                     const std::vector<Segment>& applied,
                                     std::optional<Range> edited) {
    platform::checkMainThread();
    // A snapshot of another version of the text would put attributes in the wrong places.
    if (snapshot.utf16Length() != storage.length())
        return false;
    const std::optional<ChangedRun> changed =
        changedRun(snapshot.segments(), applied, edited, lastChangedSegment_);
    if (!changed)
        return true;
    lastChangedSegment_ = changed->first;
    styleSegments(snapshot.segments(), snapshot.tokens(), changed->first, changed->last, storage);
    return true;
}

std::optional<Range> EditorStyler::changedRange(const SyntaxSnapshot& snapshot,
                                                const std::vector<Segment>& applied,
                                                std::optional<Range> edited) {
    const std::vector<Segment>& next = snapshot.segments();
    const std::optional<ChangedRun> changed =
        changedRun(next, applied, edited, lastChangedSegment_);
    if (!changed)
        return std::nullopt;
    lastChangedSegment_ = changed->first;
    const std::int64_t start = next[changed->first].range.location;
    return Range{start, next[changed->last].range.max() - start};
}

Range EditorStyler::restyleSegments(std::span<const Segment> segments,
                                    std::span<const SyntaxToken> tokens, Range range,
                                    platform::TextStorage& storage) {
    platform::checkMainThread();
    if (segments.empty() || segments.back().range.max() != storage.length())
        return Range{};
    // The first segment that ends after the range starts (the last one for a range at the end),
    // and the last that starts before it ends (at least the first).
    const auto firstFound =
        std::partition_point(segments.begin(), segments.end() - 1, [&](const Segment& segment) {
            return segment.range.max() <= range.location;
        });
    const auto lastFound =
        std::partition_point(firstFound + 1, segments.end(), [&](const Segment& segment) {
            return segment.range.location < range.max();
        });
    const auto first = static_cast<std::size_t>(firstFound - segments.begin());
    const auto last = static_cast<std::size_t>(lastFound - segments.begin()) - 1;
    styleSegments(segments, tokens, first, last, storage);
    const std::int64_t start = segments[first].range.location;
    return Range{start, segments[last].range.max() - start};
}

void EditorStyler::styleSegments(std::span<const Segment> segments,
                                 std::span<const SyntaxToken> tokens, std::size_t first,
                                 std::size_t last, platform::TextStorage& storage) {
    const Segment& firstSegment = segments[first];
    const Segment& lastSegment = segments[last];
    const Range run{firstSegment.range.location,
                    lastSegment.range.max() - firstSegment.range.location};
    const std::size_t lower = std::min<std::size_t>(firstSegment.tokens.lower, tokens.size());
    const std::size_t upper =
        std::clamp<std::size_t>(lastSegment.tokens.upper, lower, tokens.size());

    // Only the run's characters are copied: storage.string() would make the whole text
    // contiguous, moving every character after the last edit in a long text.
    const MutableAttributedString fragment =
        styledText(storage.substring(run), run.location, tokens.subspan(lower, upper - lower));
    fragment.enumerateAttributes(
        Range{0, fragment.length()},
        [&](const AttributeDictionary& attributes, Range range, bool&) {
            // Equal runs share one dictionary in the storage: a long text has a million runs
            // and a few hundred distinct dictionaries.
            setAttributesIfChanged(interned_.intern(attributes),
                                   Range{range.location + run.location, range.length}, storage);
        });
}

namespace {

// How many indices from 0 up, of [0, count), `holds` is true for, where it is true up to some
// index and false from there on. The last index is tried first: usually all of them hold.
template <typename Predicate> std::size_t holdingCount(std::size_t count, Predicate holds) {
    if (count == 0 || holds(count - 1))
        return count;
    std::size_t low = 0;
    std::size_t high = count - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (holds(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// std::partition_point for a predicate that holds up to some entry of [first, last) and fails
// from there on, started from a guess near that entry: entries are read at doubling distances
// from the guess and the search narrows between the last two, so the cost grows with how far off
// the guess was, not with the length of the range, and the entries read lie close together.
template <typename Iterator, typename Predicate>
Iterator partitionPointNear(Iterator first, Iterator last, Iterator guess, Predicate holds) {
    std::ptrdiff_t step = 1;
    if (guess != last && holds(*guess)) {
        Iterator low = guess + 1; // every entry before low holds
        while (step <= last - low) {
            const Iterator probe = low + (step - 1);
            if (!holds(*probe))
                return std::partition_point(low, probe, holds);
            low = probe + 1;
            step *= 2;
        }
        return std::partition_point(low, last, holds);
    }
    Iterator high = guess; // no entry from high on holds
    while (step <= high - first) {
        const Iterator probe = high - step;
        if (holds(*probe))
            return std::partition_point(probe + 1, high, holds);
        high = probe;
        step *= 2;
    }
    return std::partition_point(first, high, holds);
}

} // namespace

// Both lists are thousands of segments long in a long text and this runs on every keystroke, so
// the unchanged segments at either end are found from the segments' chained hashes, without
// reading every segment: equal chained hashes at one index mean equal segments from there to that
// end of both lists. Usually they end where the edit starts and resume after it.
std::optional<EditorStyler::ChangedRun>
EditorStyler::changedRun(const std::vector<Segment>& next, const std::vector<Segment>& applied,
                         std::optional<Range> edited, std::size_t near) {
    if (next.empty())
        return std::nullopt;
    const std::size_t common = std::min(next.size(), applied.size());
    const auto segmentsEnd = next.begin() + static_cast<std::ptrdiff_t>(common);

    // Leading segments that are the same blocks at the same places, wholly before the edit.
    auto beforeEdit = segmentsEnd;
    if (edited)
        beforeEdit = partitionPointNear(
            next.begin(), segmentsEnd,
            next.begin() + static_cast<std::ptrdiff_t>(std::min(near, common)),
            [&](const Segment& now) { return now.range.max() <= edited->location; });
    const auto prefixLimit = static_cast<std::size_t>(beforeEdit - next.begin());
    const std::size_t prefix = holdingCount(prefixLimit, [&](std::size_t index) {
        return next[index].leading == applied[index].leading;
    });

    // Trailing segments that are the same blocks moved by the change in length, wholly after the
    // edit, counted by their distance from the end; the tail never reaches into the prefix.
    const std::int64_t editEnd = edited ? edited->max() : 0;
    const auto afterEdit = partitionPointNear(
        next.begin() + static_cast<std::ptrdiff_t>(prefix), next.end(), beforeEdit,
        [&](const Segment& now) { return now.range.location < editEnd; });
    const std::size_t suffixLimit =
        std::min(static_cast<std::size_t>(next.end() - afterEdit), common - prefix);
    const std::size_t suffix = holdingCount(suffixLimit, [&](std::size_t distance) {
        return next[next.size() - 1 - distance].trailing ==
               applied[applied.size() - 1 - distance].trailing;
    });
    if (prefix + suffix >= next.size())
        return std::nullopt;
    return ChangedRun{prefix, next.size() - 1 - suffix};
}

void EditorStyler::setAttributesIfChanged(const AttributeDictionary& attributes, Range range,
                                          platform::TextStorage& storage) {
    platform::checkMainThread();
    const Range limit = clampedRange(range, storage.length());
    // The stored runs are read in one walk first: setting attributes changes the runs, and
    // a fresh search per run costs much in a long text.
    std::vector<Range> differing;
    storage.enumerateAttributes(limit, [&](const AttributeDictionary& stored, Range run, bool&) {
        if (!(stored == attributes))
            differing.push_back(run);
    });
    for (const Range& run : differing)
        storage.setAttributes(attributes, run);
}

// MARK: - Styling a fragment

platform::AttributedString EditorStyler::styled(std::u16string_view text) {
    platform::checkMainThread();
    const SyntaxSnapshot snapshot{std::u16string(text)};
    return styledFragment(text, Range{0, snapshot.utf16Length()}, snapshot.tokens());
}

MutableAttributedString EditorStyler::styledFragment(std::u16string_view text, Range range,
                                                     std::span<const SyntaxToken> tokens) {
    platform::checkMainThread();
    const Range cut = clampedRange(range, static_cast<std::int64_t>(text.size()));
    return styledText(std::u16string(text.substr(static_cast<std::size_t>(cut.location),
                                                 static_cast<std::size_t>(cut.length))),
                      cut.location, tokens);
}

MutableAttributedString EditorStyler::styledText(std::u16string text, std::int64_t location,
                                                 std::span<const SyntaxToken> tokens) {
    MutableAttributedString fragment(std::move(text), baseAttributes());
    for (const SyntaxToken& token : tokens) {
        const std::int64_t offset = token.range.location - location;
        if (offset < 0 || offset + token.range.length > fragment.length())
            continue;
        applyToken(fragment, token, Range{offset, token.range.length});
    }
    return fragment;
}

void EditorStyler::applyToken(MutableAttributedString& fragment, const SyntaxToken& token,
                              Range range) {
    using Kind = SyntaxToken::Kind;
    const auto codeFont = [this] { return theme_.monoFont(std::nullopt, Theme::Bold::no); };
    switch (token.kind.tag()) {
    case Kind::heading:
        applyHeading(fragment, token.kind.level(), token.range.location, range);
        break;
    case Kind::strong:
        applyTraitTransform(fragment, range, platform::FontTrait::bold);
        break;
    case Kind::emphasis:
        applyTraitTransform(fragment, range, platform::FontTrait::italic);
        break;
    case Kind::strikethrough:
        fragment.addAttribute(AttributeName::strikethroughStyle, 1, range);
        setForeground(fragment, theme_.secondaryText, range);
        break;
    case Kind::inlineCode:
        applyMonospacedTransform(fragment, range);
        fragment.addAttribute(quillmereInlineBackground, theme_.codeBackground, range);
        break;
    case Kind::codeBlock:
        fragment.addAttribute(AttributeName::font, codeFont(), range);
        setForeground(fragment, theme_.text, range);
        fragment.addAttribute(AttributeName::paragraphStyle, codeStyle(), range);
        fragment.addAttribute(quillmereBlockBackground, theme_.codeBackground, range);
        break;
    case Kind::linkText:
        setForeground(fragment, theme_.link, range);
        break;
    case Kind::linkDestination:
    case Kind::thematicBreak:
    case Kind::marker:
        setForeground(fragment, theme_.marker, range);
        break;
    case Kind::blockquote:
        setForeground(fragment, theme_.secondaryText, range);
        applyHangingIndents(fragment, range);
        break;
    case Kind::list:
        applyHangingIndents(fragment, range);
        break;
    case Kind::listMarker:
        setForeground(fragment, theme_.accent, range);
        break;
    case Kind::taskMarker:
        applyMonospacedTransform(fragment, range);
        setForeground(fragment, token.kind.isChecked() ? theme_.secondaryText : theme_.accent,
                      range);
        break;
    case Kind::html:
        applyMonospacedTransform(fragment, range);
        setForeground(fragment, theme_.secondaryText, range);
        break;
    case Kind::table:
        fragment.addAttribute(AttributeName::font, codeFont(), range);
        break;
    case Kind::frontMatter:
        fragment.addAttribute(AttributeName::font, codeFont(), range);
        setForeground(fragment, theme_.secondaryText, range);
        break;
    }
}

void EditorStyler::applyHeading(MutableAttributedString& fragment, int level, std::int64_t location,
                                Range range) {
    fragment.addAttribute(AttributeName::font, theme_.headingFont(level), range);
    // The style goes over whole paragraphs: a paragraph takes the style of its first character.
    fragment.addAttribute(AttributeName::paragraphStyle, headingStyle(level, location),
                          platform::paragraphRange(fragment.string(), range));
    if (level == 6)
        setForeground(fragment, theme_.secondaryText, range);
}

void EditorStyler::setForeground(MutableAttributedString& fragment, const platform::Color& color,
                                 Range range) {
    fragment.addAttribute(AttributeName::foregroundColor, color, range);
}

// The runs of the font attribute inside range, read before any of them is replaced.
static std::vector<std::pair<Font, Range>> fontRuns(const MutableAttributedString& fragment,
                                                    Range range) {
    std::vector<std::pair<Font, Range>> runs;
    fragment.enumerateAttribute(AttributeName::font, range,
                                [&](const platform::AttributeValue& value, Range run, bool&) {
                                    if (const Font* font = value.get<Font>())
                                        runs.emplace_back(*font, run);
                                });
    return runs;
}

void EditorStyler::applyMonospacedTransform(MutableAttributedString& fragment, Range range) {
    for (const auto& [font, run] : fontRuns(fragment, range)) {
        // Code is set a little smaller than the text around it; bold survives as semibold,
        // italic does not (monospaced faces rarely have one).
        const double size = std::round(font.pointSize() * 0.9);
        const bool isBold =
            (font.fontDescriptor().symbolicTraits() & platform::FontTrait::bold) != 0;
        const auto weight = isBold ? platform::FontWeight::semibold : platform::FontWeight::regular;
        fragment.addAttribute(AttributeName::font, Font::monospacedSystemFont(size, weight), run);
    }
}

void EditorStyler::applyTraitTransform(MutableAttributedString& fragment, Range range,
                                       platform::SymbolicTraits traits) {
    for (const auto& [font, run] : fontRuns(fragment, range))
        fragment.addAttribute(AttributeName::font, fonts_.font(font, traits), run);
}

void EditorStyler::applyHangingIndents(MutableAttributedString& fragment, Range range) {
    const std::u16string& string = fragment.string();
    std::int64_t position = range.location;
    while (position < range.max()) {
        const Range line = platform::lineRange(string, Range{position, 0});
        const std::u16string prefix =
            MarkdownEditing::listPrefixText(std::u16string_view(string).substr(
                static_cast<std::size_t>(line.location), static_cast<std::size_t>(line.length)));
        // Wrapped lines continue under the text after the prefix; a line without a prefix
        // keeps the style it had.
        if (!prefix.empty())
            fragment.addAttribute(AttributeName::paragraphStyle, indentStyle(prefixWidth(prefix)),
                                  line);
        position = std::max(position + 1, line.max());
    }
}

} // namespace quillmere
