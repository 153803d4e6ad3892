#include "core/editor/EditorTextView.hpp"

#include "core/layout/QuillmereLayoutManager.hpp"
#include "platform/app/MenuItem.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/TextLines.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/views/Window.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace quillmere {

using platform::ActionSender;
using platform::Range;
using platform::TextStorage;

namespace {

// The actions of the Markdown menu; each is enabled exactly when the view is editable.
constexpr std::array<std::string_view, 6> markdownCommandSelectors = {
    "toggleStrong:",     "toggleEmphasis:",     "toggleStrikethrough:",
    "toggleInlineCode:", "insertMarkdownLink:", "applyHeading:",
};

bool isLineBreak(char16_t unit) { return unit == u'\n' || unit == u'\r'; }

// Whether position starts a line (what lineRange says), read from the two units around it
// rather than from the whole text, which would have to be made contiguous at every keystroke.
bool isLineStart(const TextStorage& storage, std::int64_t position) {
    if (position == 0)
        return true;
    const char16_t before = storage.characterAt(position - 1);
    // Between the CR and the LF of a CR LF lies inside the line that pair ends.
    if (before == u'\r' && storage.characterAt(position) == u'\n')
        return false;
    return platform::isLineTerminator(before);
}

// The text with each of its line breaks (CR LF, CR, LF) written as lineBreak.
std::u16string withLineBreaks(std::u16string_view text, std::u16string_view lineBreak) {
    std::u16string result;
    result.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i])) {
            result += text[i];
            continue;
        }
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        result += lineBreak;
    }
    return result;
}

// A copy of the whole text, read without making the storage's text contiguous (which would
// move the characters after the last edit, and back again at the next keystroke).
std::u16string wholeText(const TextStorage& storage) {
    return storage.substring(Range{0, storage.length()});
}

} // namespace

EditorTextView::EditorTextView(platform::Rect frame,
                               std::shared_ptr<platform::TextContainer> container)
    : TextView(frame, std::move(container)),
      styler_(std::make_unique<EditorStyler>(Theme::standard())) {
    registerMarkdownActions();
    // A long file opens at its first screen; the rest is laid out in the background.
    setLazyLayoutEnabled(true);
}

EditorTextView::EditorTextView(platform::Rect frame)
    : TextView(frame), styler_(std::make_unique<EditorStyler>(Theme::standard())) {
    registerMarkdownActions();
    setLazyLayoutEnabled(true);
}

// A waiting analysis is not cancelled: it holds the view weakly and ends by itself.
EditorTextView::~EditorTextView() = default;

bool EditorTextView::isMarkdownCommand(std::string_view action) {
    return std::find(markdownCommandSelectors.begin(), markdownCommandSelectors.end(), action) !=
           markdownCommandSelectors.end();
}

void EditorTextView::registerMarkdownActions() {
    addAction("toggleStrong:", [this](ActionSender* sender) { toggleStrong(sender); });
    addAction("toggleEmphasis:", [this](ActionSender* sender) { toggleEmphasis(sender); });
    addAction("toggleStrikethrough:",
              [this](ActionSender* sender) { toggleStrikethrough(sender); });
    addAction("toggleInlineCode:", [this](ActionSender* sender) { toggleInlineCode(sender); });
    addAction("insertMarkdownLink:", [this](ActionSender* sender) { insertMarkdownLink(sender); });
    addAction("applyHeading:", [this](ActionSender* sender) { applyHeading(sender); });
}

// --- Making and configuring ---

EditorTextView::Stack EditorTextView::make(const std::shared_ptr<TextStorage>& storage,
                                           const Theme& theme,
                                           std::optional<ChunkedTextCopy> copyOfText) {
    platform::checkMainThread();
    Stack stack = makeScrollingTextView(storage, TextColumn::plain, viewType<EditorTextView>,
                                        platform::Rect(0, 0, 820, 900));
    stack.textView->configure(theme);
    stack.scrollView->setBackgroundColor(theme.background);
    // Also marks the scroll view for layout: the editor gets its column at the next tile.
    stack.scrollView->setMaxContentWidth(theme.contentWidth);
    storage->setDelegate(std::static_pointer_cast<platform::TextStorageDelegate>(stack.textView));
    stack.textView->restyle(std::move(copyOfText));
    return stack;
}

void EditorTextView::configure(const Theme& theme) {
    platform::checkMainThread();
    styler_ = std::make_unique<EditorStyler>(theme);
    setAllowsUndo(true);
    setUsesFindBar(true);
    setIncrementalSearchingEnabled(true);
    setContinuousSpellCheckingEnabled(true);
    setBackgroundColor(theme.background);
    setInsertionPointColor(theme.accent);
    setTypingAttributes(styler_->baseAttributes());
    setAccessibilityLabel("Markdown editor");
}

// --- Styling ---

void EditorTextView::restyle(std::optional<ChunkedTextCopy> copyOfText) {
    platform::checkMainThread();
    TextStorage* storage = textStorage();
    if (!storage || hasMarkedText())
        return;
    appliedSegments_.clear();
    pendingEdit_.reset();
    backlog_.clear();
    releaseStylingTokens();
    dropParse();
    parseReleased_ = false;
    // Copying a long text whole is a stall of tens of milliseconds: a copy the worker that read
    // the file made is taken instead.
    if (copyOfText && copyOfText->length() == storage->length())
        textCopy_ = std::move(*copyOfText);
    else
        textCopy_.assign(*storage);
    textCopyReleased_ = false;
    storage->beginEditing();
    if (storage->length() > synchronousStylingLimit_) {
        storage->setAttributes(styler_->baseAttributes(), Range{0, storage->length()});
        holdBackgroundLayout(true);
        scheduleAnalysis();
    } else {
        holdBackgroundLayout(false);
        analysis_.cancel();
        analyseNow(*storage);
    }
    storage->endEditing();
    updateTypingAttributes();
}

void EditorTextView::textStorageDidProcessEditing(platform::TextStorage& storage,
                                                  platform::TextStorageEditActions editedMask,
                                                  Range editedRange, std::int64_t changeInLength) {
    platform::requireMainThread();
    // The styler's own changes are attribute-only and come back here: they are ignored.
    if (!platform::contains(editedMask, platform::TextStorageEditActions::editedCharacters))
        return;
    // Everything outside the edited range is as it was, shifted by the change in length.
    const Range replaced{editedRange.location, editedRange.length - changeInLength};
    backlog_.replaceCharacters(replaced, editedRange.length);
    if (textCopyReleased_) {
        ensureTextCopy();
    } else {
        textCopy_.replace(replaced, storage.substring(editedRange));
        if (textCopy_.length() != storage.length())
            textCopy_.assign(storage); // edits made before the view was the delegate
    }
    noteEdit(editedRange);
}

void EditorTextView::noteEdit(Range editedRange) {
    TextStorage* storage = textStorage();
    if (!storage)
        return;
    ++generation_;
    dropParse(); // of the text before this edit
    parseReleased_ = false;
    const std::int64_t length = storage->length();
    std::int64_t start = editedRange.location;
    std::int64_t tail = length - editedRange.max();
    if (pendingEdit_) {
        start = std::min(start, pendingEdit_->start);
        tail = std::min(tail, pendingEdit_->untouchedTail);
    }
    pendingEdit_ = PendingEdit{start, tail};
    // While an input method composes, the edit waits for the first edit without marked text.
    if (hasMarkedText())
        return;
    if (length > synchronousStylingLimit_) {
        scheduleAnalysis();
        return;
    }
    // Inside the storage's processing: the styler only changes attributes, which join the
    // edits being processed, so no editing bracket of its own is needed.
    analysis_.cancel();
    analyseNow(*storage);
}

void EditorTextView::analyseNow(const TextStorage& storage) {
    ParsedMarkdown parsed(wholeText(storage));
    (void)applySnapshot(SyntaxSnapshot(parsed)); // a short text's: freed here
    if (!pendingEdit_)
        latestParse_ = std::move(parsed);
}

void EditorTextView::releaseTextCopy() {
    textCopy_ = ChunkedTextCopy();
    textCopyReleased_ = true;
}

void EditorTextView::ensureTextCopy() {
    if (!textCopyReleased_)
        return;
    textCopyReleased_ = false;
    if (const TextStorage* storage = textStorage())
        textCopy_.assign(*storage);
}

std::optional<ParsedMarkdown> EditorTextView::currentParse() const {
    const TextStorage* storage = textStorage();
    if (!latestParse_ || !storage || pendingEdit_ ||
        std::int64_t(latestParse_->source().size()) != storage->length())
        return std::nullopt;
    return latestParse_;
}

void EditorTextView::releaseParse() {
    parseReleased_ = true;
    dropParse();
}

void EditorTextView::dropParse() {
    if (!latestParse_)
        return;
    std::optional<ParsedMarkdown> spent = std::exchange(latestParse_, std::nullopt);
    if (std::int64_t(spent->source().size()) <= synchronousStylingLimit_)
        return; // small: freed here at once
    // The last owner frees the tree: when that is this one, it happens on a worker.
    platform::Task::run([spent = std::move(spent)]() mutable -> platform::Task {
        auto discard = [parse = std::move(spent)]() mutable {
            const std::size_t bytes = 4 * sizeof(char16_t) * parse->source().size();
            parse.reset();
            platform::noteLargeRelease(bytes);
        };
        co_await platform::detached(platform::TaskPriority::background, std::move(discard));
    });
}

std::optional<Range> EditorTextView::pendingEditRange() const {
    TextStorage* storage = textStorage();
    if (!pendingEdit_ || !storage)
        return std::nullopt;
    const std::int64_t length = storage->length();
    return Range{
        pendingEdit_->start,
        std::max<std::int64_t>(0, length - pendingEdit_->untouchedTail - pendingEdit_->start)};
}

std::optional<SyntaxSnapshot>
EditorTextView::applySnapshot(SyntaxSnapshot&& snapshot,
                              std::vector<SyntaxSnapshot::Segment>* replaced) {
    TextStorage* storage = textStorage();
    // A snapshot of another length is of an older text: the pending edit stays for a later one.
    if (!storage || snapshot.utf16Length() != storage->length())
        return std::move(snapshot);
    // What is still owed from the last analysis stays owed: its segments are unchanged in this
    // one (else they are in the changed range), so this one's tokens style them alike.
    const std::optional<Range> changed =
        styler_->changedRange(snapshot, appliedSegments_, pendingEditRange());
    if (changed)
        backlog_.add(*changed);
    std::vector<SyntaxSnapshot::Segment> segments = std::move(snapshot).takeSegments();
    if (replaced)
        *replaced = std::move(appliedSegments_);
    appliedSegments_ = std::move(segments);
    std::optional<SyntaxSnapshot> spent = std::exchange(stylingTokens_, std::move(snapshot));
    pendingEdit_.reset();
    if (!backlog_.isEmpty()) {
        // A short change is styled whole now, as before the next draw; of a long one, the part
        // in view, and the slices go on from the end of it.
        if (changed && changed->length <= styleSliceLength_)
            styleOwed(*changed);
        if (!backlog_.isEmpty()) {
            const Range visible = visibleCharacterRange();
            styleOwed(visible);
            sliceStart_ = visible.max();
        }
    }
    if (backlog_.isEmpty()) {
        holdBackgroundLayout(false);
        // Nothing is left for slices: the tokens just kept go too.
        if (!spent)
            return std::exchange(stylingTokens_, std::nullopt);
        releaseStylingTokens();
        return spent;
    }
    continueStyling();
    return spent;
}

void EditorTextView::styleOwed(Range range) {
    TextStorage* storage = textStorage();
    if (!storage || !stylingTokens_)
        return;
    const std::int64_t length = storage->length();
    if (range.length == 0) // a point: the segment around it (or the last one, at the end)
        range = Range{std::min(range.location, std::max<std::int64_t>(0, length - 1)), 1};
    range = platform::intersectionRange(range, Range{0, length});
    for (;;) {
        std::optional<Range> owed = backlog_.next(range.location, range.length);
        if (!owed || owed->location >= range.max())
            return;
        const Range part = platform::intersectionRange(*owed, range);
        if (part.length == 0)
            return;
        const Range styled =
            styler_->restyleSegments(appliedSegments_, stylingTokens_->tokens(), part, *storage);
        if (styled.length == 0) { // the segments are not of this text: nothing more fits
            backlog_.clear();
            return;
        }
        backlog_.remove(styled);
    }
}

void EditorTextView::styleSlice() {
    sliceScheduled_ = false;
    TextStorage* storage = textStorage();
    // A pending edit made the kept tokens stale: the analysis of it goes on with its own.
    if (!storage || backlog_.isEmpty() || pendingEdit_ || hasMarkedText() || !stylingTokens_)
        return;
    // Nothing past the end is owed (the stretches follow every edit; this keeps a slice from
    // ever finding nothing to style).
    backlog_.remove(Range{storage->length(), std::numeric_limits<std::int64_t>::max() / 2});
    // What is owed in view goes first: the view may have scrolled since the last slice.
    const Range visible = visibleCharacterRange();
    std::optional<Range> owed = backlog_.next(visible.location, styleSliceLength_);
    if (!owed || owed->location >= std::max(visible.max(), visible.location + 1))
        owed = backlog_.next(sliceStart_, styleSliceLength_);
    if (!owed) {
        continueStyling();
        return;
    }
    storage->beginEditing();
    const Range styled =
        styler_->restyleSegments(appliedSegments_, stylingTokens_->tokens(), *owed, *storage);
    storage->endEditing();
    if (styled.length == 0)
        backlog_.clear();
    backlog_.remove(styled);
    sliceStart_ = styled.max();
    continueStyling();
}

void EditorTextView::continueStyling() {
    if (backlog_.isEmpty()) {
        holdBackgroundLayout(false);
        releaseStylingTokens();
        return;
    }
    if (sliceScheduled_ || pendingEdit_)
        return;
    sliceScheduled_ = true;
    std::weak_ptr<EditorTextView> weak =
        std::static_pointer_cast<EditorTextView>(shared_from_this());
    platform::RunLoop::main().postWhenIdle([weak] {
        if (auto self = weak.lock())
            self->styleSlice();
    });
}

Range EditorTextView::visibleCharacterRange() {
    platform::LayoutManager* manager = layoutManager();
    const platform::Rect visible = visibleRect();
    // Inside the processing of a character edit the layout is not told of it yet: nothing may
    // be laid out then.
    const TextStorage* storage = textStorage();
    if (!manager || !textContainer() || !window() || visible.isEmpty() || !storage ||
        platform::contains(storage->editedMask(),
                           platform::TextStorageEditActions::editedCharacters))
        return Range{selectedRange().location, 0};
    return manager->glyphRange(containerRect(visible));
}

void EditorTextView::holdBackgroundLayout(bool hold) {
    if (holdsBackgroundLayout_ == hold)
        return;
    holdsBackgroundLayout_ = hold;
    if (platform::LayoutManager* manager = layoutManager())
        manager->setBackgroundLayoutEnabled(!hold);
}

void EditorTextView::releaseStylingTokens() {
    if (!stylingTokens_)
        return;
    std::optional<SyntaxSnapshot> spent = std::exchange(stylingTokens_, std::nullopt);
    if (spent->utf16Length() <= synchronousStylingLimit_)
        return; // small: freed here at once
    platform::Task::run([spent = std::move(spent)]() mutable -> platform::Task {
        auto discard = [tokens = std::move(spent)]() mutable {
            const std::size_t bytes = tokens->tokens().capacity() * sizeof(SyntaxToken);
            tokens.reset();
            platform::noteLargeRelease(bytes);
        };
        co_await platform::detached(platform::TaskPriority::background, std::move(discard));
    });
}

void EditorTextView::scheduleAnalysis() {
    // While a worker parses, the newest request waits for it: the worker's result is of an older
    // text and is dropped, and the analysis that follows reads the text as it is by then. A
    // burst of edits during a long parse costs one more parse, not one each.
    if (analysisWorking_) {
        analysisWanted_ = true;
        return;
    }
    analysis_.cancel();
    std::weak_ptr<EditorTextView> weak =
        std::static_pointer_cast<EditorTextView>(shared_from_this());
    analysis_ = platform::Task::run([weak]() -> platform::Task {
        co_await platform::sleep(analysisDelay); // a cancellation ends it early
        auto self = weak.lock();
        if (platform::isCancelled() || !self || !self->textStorage())
            co_return;
        // The worker joins the chunks of the text copy into the text it parses: the main
        // thread shares their blocks and copies no text. (Work that owns something is a named
        // local: see Task.hpp on GCC 12.)
        self->ensureTextCopy();
        const std::uint64_t generation = self->generation_;
        ++self->analysesStarted_;
        self->analysisWorking_ = true;
        // The parse is kept with the snapshot for those who read the same text (the outline,
        // the reading view).
        using Analysis = std::pair<SyntaxSnapshot, std::optional<ParsedMarkdown>>;
        auto parse = [blocks = self->textCopy_.blocks()] {
            ParsedMarkdown parsed(ChunkedTextCopy::join(blocks));
            return Analysis(SyntaxSnapshot(parsed), std::move(parsed));
        };
        self.reset(); // the view may go while the worker parses
        Analysis analysis =
            co_await platform::detached(platform::TaskPriority::userInitiated, std::move(parse));
        SyntaxSnapshot snapshot = std::move(analysis.first);
        std::optional<ParsedMarkdown> parsed = std::move(analysis.second);
        self = weak.lock();
        std::vector<SyntaxSnapshot::Segment> replaced;
        // What is freed on the worker: the snapshot when it was dropped, else the one its
        // styling no longer needs.
        std::optional<SyntaxSnapshot> spent(std::move(snapshot));
        if (self) {
            ++self->analysesReturned_;
            self->analysisWorking_ = false;
            // A result is dropped when the task was cancelled, the text changed meanwhile or an
            // input method is composing.
            bool applied = false;
            if (!platform::isCancelled() && self->generation_ == generation &&
                self->textStorage() && !self->hasMarkedText()) {
                TextStorage* storage = self->textStorage();
                storage->beginEditing();
                spent = self->applySnapshot(std::move(*spent), &replaced);
                storage->endEditing();
                self->updateTypingAttributes();
                applied = true;
                // Kept when it styled the text as it is; the one it replaces (if any) goes
                // with the spent snapshot.
                if (!self->pendingEdit_ && !self->parseReleased_)
                    std::swap(self->latestParse_, parsed);
            }
            // A dropped result styles nothing: layout goes on with the attributes the text has
            // rather than wait for an analysis that typing may keep dropping.
            if (!applied)
                self->holdBackgroundLayout(false);
            // A request made while the worker parsed starts now, on the text as it is.
            if (std::exchange(self->analysisWanted_, false) && (!applied || self->pendingEdit_) &&
                !self->hasMarkedText())
                self->scheduleAnalysis();
        }
        self.reset();
        // The snapshot's tokens (and segments when it was dropped) and the replaced segments of
        // a long text are large: they are freed on a worker too, which gives the pages back.
        auto discard = [spent = std::move(spent), replaced = std::move(replaced),
                        parsed = std::move(parsed)]() mutable {
            std::size_t bytes = replaced.capacity() * sizeof(SyntaxSnapshot::Segment);
            if (spent)
                bytes += spent->tokens().capacity() * sizeof(SyntaxToken) +
                         spent->segments().capacity() * sizeof(SyntaxSnapshot::Segment);
            // The joined text and the parse tree, several times the text's size (when this was
            // the last owner).
            if (parsed)
                bytes += 4 * sizeof(char16_t) * parsed->source().size();
            parsed.reset();
            spent.reset();
            std::vector<SyntaxSnapshot::Segment>().swap(replaced);
            platform::noteLargeRelease(bytes);
        };
        co_await platform::detached(platform::TaskPriority::background, std::move(discard));
    });
}

void EditorTextView::updateTypingAttributes() {
    TextStorage* storage = textStorage();
    if (!storage)
        return;
    const Range selection = selectedRange();
    const std::int64_t p = selection.location;
    const std::int64_t length = storage->length();
    if (selection.length != 0 || p > length)
        return;
    // Only at the start of a line; elsewhere the platform's own typing attributes stay.
    if (!isLineStart(*storage, p))
        return;
    if (p == length || isLineBreak(storage->characterAt(p)))
        setTypingAttributes(styler_->baseAttributes());
    else
        setTypingAttributes(storage->attributes(p));
}

bool EditorTextView::isInCodeBlock(std::int64_t location) const {
    TextStorage* storage = textStorage();
    if (!storage || storage->length() == 0)
        return false;
    const std::int64_t index = std::clamp<std::int64_t>(location, 0, storage->length() - 1);
    return static_cast<bool>(storage->attribute(quillmereBlockBackground, index));
}

std::u16string_view EditorTextView::lineBreak() const {
    TextStorage* storage = textStorage();
    if (!storage)
        return u"\n";
    // The first line break stands near the start of any text with more than one line, so this
    // reads a line, not the text.
    const std::int64_t length = storage->length();
    for (std::int64_t i = 0; i < length; ++i) {
        const char16_t unit = storage->characterAt(i);
        if (unit == u'\n')
            return u"\n";
        if (unit == u'\r')
            return i + 1 < length && storage->characterAt(i + 1) == u'\n' ? u"\r\n" : u"\r";
    }
    return u"\n";
}

// --- Platform operations ---

std::u16string EditorTextView::textToInsert(std::u16string_view text) const {
    if (std::none_of(text.begin(), text.end(), isLineBreak))
        return std::u16string(text);
    return withLineBreaks(text, lineBreak());
}

bool EditorTextView::shouldCheckSpelling(Range wordRange) const {
    TextStorage* storage = textStorage();
    if (!storage || wordRange.location >= storage->length())
        return true;
    return !storage->attribute(quillmereBlockBackground, wordRange.location) &&
           !storage->attribute(quillmereInlineBackground, wordRange.location);
}

void EditorTextView::setSelectedRanges(std::vector<Range> ranges,
                                       platform::SelectionAffinity affinity, bool stillSelecting) {
    platform::checkMainThread();
    TextView::setSelectedRanges(std::move(ranges), affinity, stillSelecting);
    if (!stillSelecting)
        updateTypingAttributes();
}

void EditorTextView::didChangeText() {
    platform::checkMainThread();
    TextView::didChangeText();
    updateTypingAttributes();
}

// --- Commands ---

EditorTextView::CommandText EditorTextView::commandText() const {
    TextStorage* storage = textStorage();
    if (!storage)
        return {};
    const Range selection = selectedRange();
    // The commands read the selection's lines, and one unit beside them to keep a CR LF whole:
    // the paragraphs around the selection and one unit more on either side are all they see.
    const Range paragraphs = storage->paragraphRangeFor(selection);
    const std::int64_t start = std::max<std::int64_t>(0, paragraphs.location - 1);
    const std::int64_t end = std::min(storage->length(), paragraphs.max() + 1);
    return {storage->substring(Range{start, end - start}), start,
            Range{selection.location - start, selection.length}};
}

MarkdownEditing::Edit EditorTextView::CommandText::inText(MarkdownEditing::Edit edit) const {
    edit.range.location += offset;
    edit.selection.location += offset;
    return edit;
}

bool EditorTextView::replaceWithEdit(const MarkdownEditing::Edit& edit) {
    if (!isEditable() || !shouldChangeTextInRange(edit.range, edit.replacement))
        return false;
    // The storage edit reaches noteEdit, which styles the change.
    replaceCharacters(edit.range, edit.replacement);
    TextView::didChangeText();
    updateTypingAttributes();
    setSelectedRange(edit.selection);
    scrollRangeToVisible(edit.selection);
    return true;
}

void EditorTextView::apply(const MarkdownEditing::Edit& edit,
                           std::optional<std::string_view> actionName) {
    if (!replaceWithEdit(edit) || !actionName)
        return;
    if (auto manager = undoManager())
        manager->setActionName(std::string(*actionName));
}

void EditorTextView::insertNewline(ActionSender* sender) {
    platform::checkMainThread();
    const auto block = isInCodeBlock(selectedRange().location) ? MarkdownEditing::Block::code
                                                               : MarkdownEditing::Block::text;
    const CommandText text = commandText();
    if (auto edit = MarkdownEditing::newline(text.text, text.selection, block, lineBreak())) {
        replaceWithEdit(text.inText(*edit)); // the platform's own step name stays
        return;
    }
    TextView::insertNewline(sender);
}

void EditorTextView::insertTab(ActionSender* sender) {
    platform::checkMainThread();
    const CommandText text = commandText();
    if (auto edit = MarkdownEditing::indent(text.text, text.selection,
                                            MarkdownEditing::IndentDirection::indent)) {
        apply(text.inText(*edit), "Indent");
        return;
    }
    TextView::insertTab(sender);
}

void EditorTextView::insertBacktab(ActionSender*) {
    platform::checkMainThread();
    const CommandText text = commandText();
    if (auto edit = MarkdownEditing::indent(text.text, text.selection,
                                            MarkdownEditing::IndentDirection::outdent))
        apply(text.inText(*edit), "Outdent");
}

void EditorTextView::toggleWrap(std::u16string_view marker, std::string_view actionName) {
    const CommandText text = commandText();
    apply(text.inText(MarkdownEditing::toggleWrap(text.text, text.selection, marker)), actionName);
}

void EditorTextView::toggleStrong(ActionSender*) {
    platform::checkMainThread();
    toggleWrap(u"**", "Bold");
}

void EditorTextView::toggleEmphasis(ActionSender*) {
    platform::checkMainThread();
    toggleWrap(u"*", "Italic");
}

void EditorTextView::toggleStrikethrough(ActionSender*) {
    platform::checkMainThread();
    toggleWrap(u"~~", "Strikethrough");
}

void EditorTextView::toggleInlineCode(ActionSender*) {
    platform::checkMainThread();
    toggleWrap(u"`", "Code");
}

void EditorTextView::insertMarkdownLink(ActionSender*) {
    platform::checkMainThread();
    const CommandText text = commandText();
    apply(text.inText(MarkdownEditing::insertLink(text.text, text.selection)), "Link");
}

void EditorTextView::applyHeading(ActionSender* sender) {
    platform::checkMainThread();
    const auto* item = dynamic_cast<const platform::MenuItem*>(sender);
    const int level = item ? item->tag() : 0;
    const CommandText text = commandText();
    apply(text.inText(MarkdownEditing::setHeading(level, text.text, text.selection)), "Heading");
}

bool EditorTextView::validateMenuItem(platform::ValidatedMenuItem& item) {
    platform::checkMainThread();
    if (isMarkdownCommand(item.action()))
        return isEditable();
    return TextView::validateMenuItem(item);
}

// --- Revealing ---

void EditorTextView::reveal(Range range) {
    platform::checkMainThread();
    TextStorage* storage = textStorage();
    if (!storage || range.location > storage->length())
        return;
    setSelectedRange(Range{range.location, 0});
    const Range inside = platform::intersectionRange(range, Range{0, storage->length()});
    scrollRangeToVisible(inside);
    showFindIndicatorForRange(inside);
}

} // namespace quillmere
