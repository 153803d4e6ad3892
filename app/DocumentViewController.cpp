#include "app/DocumentViewController.hpp"

#include "app/MarkdownDocument.hpp"
#include "core/document/ParsedMarkdown.hpp"
#include "core/editor/EditorTextView.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/Window.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillmere {

using platform::Rect;

namespace {
constexpr unsigned fillsSuperview =
    platform::Autoresizing::widthSizable | platform::Autoresizing::heightSizable;
} // namespace

std::string_view DocumentViewController::rawValue(Mode mode) {
    return mode == Mode::read ? "read" : "edit";
}

std::optional<DocumentViewController::Mode>
DocumentViewController::modeFromRawValue(std::string_view raw) {
    if (raw == "edit")
        return Mode::edit;
    if (raw == "read")
        return Mode::read;
    return std::nullopt;
}

DocumentViewController::DocumentViewController(MarkdownDocument& document)
    : document_(&document), documentLife_(document.weak_from_this()),
      tracksDocumentLife_(!documentLife_.expired()), mode_(Mode::edit) {
    platform::checkMainThread();
    std::optional<std::string> stored =
        platform::UserDefaults::standard().stringForKey(modeDefaultsKey);
    mode_ = stored ? modeFromRawValue(*stored).value_or(Mode::edit) : Mode::edit;
}

DocumentViewController::~DocumentViewController() = default;

std::shared_ptr<DocumentViewController> DocumentViewController::self() {
    return std::static_pointer_cast<DocumentViewController>(shared_from_this());
}

void DocumentViewController::loadView() {
    platform::checkMainThread();
    auto root = std::make_shared<platform::View>(Rect(0, 0, viewWidth, viewHeight));

    auto editor = EditorTextView::make(document_->textStorage(), Theme::standard(),
                                       document_->takeTextCopy());
    editorScrollView_ = editor.scrollView;
    editor_ = editor.textView;
    editorScrollView_->setFrame(root->bounds());
    editorScrollView_->setAutoresizingMask(fillsSuperview);
    root->addSubview(editorScrollView_);
    setView(root);

    textObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        self(), &DocumentViewController::documentTextDidChange,
        platform::TextStorage::didProcessEditingNotification, document_->textStorage().get());

    // The first count needs no edit: the subtitle shows as soon as the window does.
    scheduleStatistics(0);
    if (mode_ == Mode::read) {
        showPreview(false);
        scheduleHiddenModeRelease();
    } else {
        scheduleOutline();
    }
}

void DocumentViewController::viewDidAppear() {
    platform::checkMainThread();
    ViewController::viewDidAppear();
    focusActiveView();
}

void DocumentViewController::documentTextDidChange(const platform::Notification&) {
    platform::checkMainThread();
    // The editor's own styling changes attributes only; it must neither re-render nor recount.
    if (!contains(document_->textStorage()->editedMask(),
                  platform::TextStorageEditActions::editedCharacters))
        return;
    previewIsStale_ = true;
    ++textVersion_;
    scheduleStatistics(statisticsDelay);
    if (mode_ != Mode::read) {
        // The reading view no longer shows the text: its rendering and layout are given back
        // (in a long text they are most of its memory) and made again when it shows.
        if (preview_) {
            preview_->removeFromSuperview();
            preview_.reset();
        }
        scheduleOutline();
        return; // the reading view stays stale until it is shown or asked for its headings
    }

    // The new rendering's parse leaves memory for the next parse, which read mode gives back.
    scheduleHiddenModeRelease();
    previewTask_.cancel();
    std::weak_ptr<DocumentViewController> weak = self();
    previewTask_ = platform::Task::run([weak]() -> platform::Task {
        co_await platform::sleep(previewRefreshDelay);
        if (platform::isCancelled())
            co_return;
        if (auto controller = weak.lock(); controller && controller->hasDocument())
            controller->refreshPreviewIfStale();
    });
}

ChunkedTextCopy::Blocks DocumentViewController::textBlocks() const {
    // The editor keeps its copy of the text up to date at every edit; a copy made here is for
    // a storage the editor does not follow (never so in a window, where it is the delegate).
    const auto& storage = document_->textStorage();
    if (editor_ && editor_->textStorage() == storage.get()) {
        const ChunkedTextCopy::Blocks& blocks = editor_->textBlocks();
        std::int64_t length = 0;
        for (const ChunkedTextCopy::Block& block : blocks)
            for (const ChunkedTextCopy::Chunk& chunk : *block)
                length += std::int64_t(chunk->size());
        if (length == storage->length())
            return blocks;
    }
    ChunkedTextCopy copy;
    copy.assign(*storage);
    return copy.blocks();
}

void DocumentViewController::scheduleStatistics(double delay) {
    // One count at a time: an edit made while a worker counts waits for it, and the count that
    // follows it reads the text as it is by then.
    if (statisticsWorking_) {
        statisticsWanted_ = true;
        return;
    }
    statisticsTask_.cancel();
    std::weak_ptr<DocumentViewController> weak = self();
    statisticsTask_ = platform::Task::run([weak, delay]() -> platform::Task {
        co_await platform::sleep(delay);
        std::shared_ptr<DocumentViewController> controller = weak.lock();
        if (platform::isCancelled() || !controller || !controller->hasDocument())
            co_return;
        // The text as it is now, at the end of the pause, not as it was at the edit: its shared
        // chunks, joined and freed on the worker. (Work that owns something is a named local:
        // see Task.hpp on GCC 12.)
        auto count = [blocks = controller->textBlocks()] {
            std::u16string text = ChunkedTextCopy::join(blocks);
            TextStatistics counted(text);
            const std::size_t bytes = text.capacity() * sizeof(char16_t);
            std::u16string().swap(text);
            platform::noteLargeRelease(bytes);
            return counted;
        };
        controller->statisticsWorking_ = true;
        ++controller->countsStarted_;
        controller.reset();
        TextStatistics statistics = co_await platform::detached(std::move(count));
        controller = weak.lock();
        if (!controller)
            co_return;
        controller->statisticsWorking_ = false;
        if (std::exchange(controller->statisticsWanted_, false)) {
            // The text changed meanwhile: this count is dropped for the one of the newer text.
            controller->scheduleStatistics(statisticsDelay);
            co_return;
        }
        if (!platform::isCancelled() && controller->onStatistics)
            controller->onStatistics(statistics);
    });
}

void DocumentViewController::scheduleOutline() {
    // As for the count: one outline at a time, the newest request waiting for it.
    if (outlineWorking_) {
        outlineWanted_ = true;
        return;
    }
    outlineTask_.cancel();
    std::weak_ptr<DocumentViewController> weak = self();
    outlineTask_ = platform::Task::run([weak]() -> platform::Task {
        co_await platform::sleep(outlineDelay);
        std::shared_ptr<DocumentViewController> controller = weak.lock();
        // The editor's analysis of the text is on its way (a long text's takes a while): its
        // parse serves the outline too, where a parse here would analyse the same text again.
        while (!platform::isCancelled() && controller && controller->editor_ &&
               controller->editor_->isAnalysisPending()) {
            controller.reset();
            co_await platform::sleep(outlineAnalysisPoll);
            controller = weak.lock();
        }
        if (platform::isCancelled() || !controller || !controller->hasDocument() ||
            controller->hasCurrentOutline())
            co_return;
        const std::uint64_t version = controller->textVersion_;
        // The editor's parse of this text when it has one (only its headings are walked on
        // the worker), else the text's shared chunks, joined and parsed there.
        std::optional<ParsedMarkdown> shared = controller->editorParse();
        ChunkedTextCopy::Blocks blocks;
        if (shared) {
            // Taken: the editor need not hold the large tree until the next edit.
            controller->editor_->releaseParse();
        } else {
            blocks = controller->textBlocks();
            ++controller->parsesMade_;
            // Parsed here: a parse of this text that the editor's worker may still bring back
            // would only be held until the next edit.
            if (controller->editor_)
                controller->editor_->releaseParse();
        }
        auto parse = [blocks = std::move(blocks), shared = std::move(shared)]() mutable {
            std::vector<Heading> items;
            std::size_t bytes = 0;
            {
                std::optional<ParsedMarkdown> parsed = std::move(shared);
                if (!parsed)
                    parsed.emplace(ChunkedTextCopy::join(blocks));
                bytes = parsed->source().size() * sizeof(char16_t) * 4; // text and tree
                items = parsed->outline();
            }
            platform::noteLargeRelease(bytes);
            return items;
        };
        controller->outlineWorking_ = true;
        controller.reset();
        std::vector<Heading> items = co_await platform::detached(std::move(parse));
        controller = weak.lock();
        if (!controller)
            co_return;
        controller->outlineWorking_ = false;
        // An edit meanwhile asked for a newer outline; the version check also covers a reload.
        if (std::exchange(controller->outlineWanted_, false) &&
            controller->textVersion_ != version && controller->mode_ != Mode::read) {
            controller->scheduleOutline();
            co_return;
        }
        if (platform::isCancelled() || controller->textVersion_ != version)
            co_return;
        controller->outline_ = Outline{version, std::move(items)};
    });
}

const std::vector<Heading>& DocumentViewController::currentOutline() {
    if (!hasCurrentOutline()) {
        if (std::optional<ParsedMarkdown> parsed = editorParse()) {
            outline_ = Outline{textVersion_, parsed->outline()};
            editor_->releaseParse();
        } else {
            ++parsesMade_;
            outline_ =
                Outline{textVersion_, ParsedMarkdown(document_->textStorage()->string()).outline()};
            if (editor_)
                editor_->releaseParse(); // as in scheduleOutline()
        }
    }
    return outline_->items;
}

std::optional<ParsedMarkdown> DocumentViewController::editorParse() const {
    if (!editor_ || editor_->textStorage() != document_->textStorage().get())
        return std::nullopt;
    return editor_->currentParse();
}

void DocumentViewController::refreshPreviewIfStale() {
    if (!previewIsStale_)
        return;
    previewIsStale_ = false;
    MarkdownRenderer renderer(Theme::standard(), document_->fileURL());
    preview().display(renderer.render(currentParse()));
    ++renderCount_;
}

void DocumentViewController::renderPreviewInSlices(std::int64_t start) {
    if (!previewIsStale_)
        return;
    previewIsStale_ = false;
    MarkdownRenderer renderer(Theme::standard(), document_->fileURL());
    preview().displayInSlices(renderer, currentParse(), start);
    ++renderCount_;
}

void DocumentViewController::parseForPreview(std::int64_t start) {
    previewTask_.cancel();
    std::weak_ptr<DocumentViewController> weak = self();
    const std::uint64_t version = textVersion_;
    previewTask_ = platform::Task::run([weak, version, start]() -> platform::Task {
        std::shared_ptr<DocumentViewController> controller = weak.lock();
        if (!controller || !controller->hasDocument())
            co_return;
        // Parsed from the text's shared chunks on a worker (see Task.hpp on GCC 12).
        auto parse = [blocks = controller->textBlocks()] {
            return std::make_shared<ParsedMarkdown>(ChunkedTextCopy::join(blocks));
        };
        if (controller->editor_)
            controller->editor_->releaseParse(); // as in scheduleOutline()
        ++controller->parsesMade_;
        controller.reset();
        std::shared_ptr<ParsedMarkdown> parsed = co_await platform::detached(std::move(parse));
        controller = weak.lock();
        // An edit cancels this task; the version check also covers a reload.
        if (platform::isCancelled() || !controller || !controller->hasDocument() ||
            controller->textVersion_ != version || !controller->previewIsStale_ ||
            controller->mode_ != Mode::read)
            co_return;
        controller->previewIsStale_ = false;
        MarkdownRenderer renderer(Theme::standard(), controller->document_->fileURL());
        controller->preview().displayInSlices(renderer, std::move(*parsed), start);
        ++controller->renderCount_;
        if (start > 0)
            setScrollFraction(1, *controller->preview().scrollView());
    });
}

ParsedMarkdown DocumentViewController::currentParse() {
    if (std::optional<ParsedMarkdown> parsed = editorParse()) {
        // The rendering holds what it needs; the outline of edit mode takes the parse only
        // after an edit, which drops it anyway.
        editor_->releaseParse();
        return std::move(*parsed);
    }
    ++parsesMade_;
    ParsedMarkdown parsed(document_->textStorage()->string());
    if (editor_)
        editor_->releaseParse(); // as in scheduleOutline()
    return parsed;
}

MarkdownPreviewView& DocumentViewController::preview() {
    if (!preview_)
        preview_ = std::make_shared<MarkdownPreviewView>(Theme::standard());
    return *preview_;
}

void DocumentViewController::showPreview(bool preservingScroll) {
    double fraction =
        preservingScroll && editorScrollView_ ? scrollFraction(*editorScrollView_) : 0;
    MarkdownPreviewView& reading = preview();
    if (!reading.superview()) {
        reading.setFrame(view()->bounds());
        reading.setAutoresizingMask(fillsSuperview);
        view()->addSubview(preview_); // above the editor
    }
    // At the top or the end the reading view shows what it renders first, and renders the
    // rest in idle slices; anywhere between, the fraction needs the height of the whole text.
    if (fraction <= 0 || fraction >= 1) {
        const std::int64_t start = fraction <= 0 ? 0 : document_->textStorage()->length();
        if (!previewIsStale_) {
            if (fraction >= 1)
                reading.renderEndFirst();
        } else if (!editorParse() && document_->textStorage()->length() >= workerParseLength) {
            parseForPreview(start);
        } else {
            renderPreviewInSlices(start);
        }
    } else {
        refreshPreviewIfStale();
        reading.finishRendering();
    }
    if (hiddenPreviewSelection_ && hiddenPreviewSelection_->version == textVersion_) {
        const std::vector<platform::Range>& ranges = hiddenPreviewSelection_->ranges;
        const platform::TextStorage* shown = reading.textView()->textStorage();
        if (!ranges.empty() && shown && ranges.back().max() > shown->length())
            reading.finishRendering();
        reading.textView()->setSelectedRanges(ranges, platform::SelectionAffinity::downstream,
                                              false);
    }
    hiddenPreviewSelection_.reset();
    reading.setHidden(false);
    if (editorScrollView_)
        editorScrollView_->setHidden(true);
    setScrollFraction(fraction, *reading.scrollView());
}

void DocumentViewController::switchMode(Mode mode) {
    platform::checkMainThread();
    if (mode == mode_)
        return;
    mode_ = mode;
    platform::UserDefaults::standard().setString(modeDefaultsKey, rawValue(mode));
    if (mode == Mode::read) {
        showPreview(true);
    } else {
        double fraction = preview_ ? scrollFraction(*preview_->scrollView()) : 0;
        if (editorScrollView_)
            editorScrollView_->setHidden(false);
        if (preview_)
            preview_->setHidden(true);
        if (editorScrollView_)
            setScrollFraction(fraction, *editorScrollView_);
        if (!hasCurrentOutline())
            scheduleOutline();
    }
    restoreEditor();
    scheduleHiddenModeRelease();
    focusActiveView();
}

void DocumentViewController::scheduleHiddenModeRelease() {
    releaseTask_.cancel();
    std::weak_ptr<DocumentViewController> weak = self();
    releaseTask_ = platform::Task::run([weak]() -> platform::Task {
        co_await platform::sleep(hiddenModeReleaseDelay);
        // The editor's analysis (read mode may open on a text not yet analysed) leaves its
        // parse's memory behind when it ends: the release waits for it.
        while (!platform::isCancelled()) {
            std::shared_ptr<DocumentViewController> controller = weak.lock();
            if (!controller || !controller->hasDocument())
                co_return;
            if (controller->releaseHiddenMode())
                co_return;
            controller.reset();
            co_await platform::sleep(hiddenModeReleaseDelay);
        }
    });
}

bool DocumentViewController::releaseHiddenMode() {
    platform::checkMainThread();
    if (mode_ == Mode::edit) {
        if (preview_) {
            const std::size_t bytes =
                std::size_t(document_->textStorage()->length()) * hiddenPreviewBytesPerUnit;
            // Shown again as it was: the same text gets the same rendering, and the selection
            // comes back with it.
            hiddenPreviewSelection_ =
                HiddenSelection{textVersion_, preview_->textView()->selectedRanges()};
            preview_->removeFromSuperview();
            preview_.reset();
            previewIsStale_ = true;
            giveBackToSystem([bytes] { return bytes; });
        }
        return true;
    }
    if (editor_ && editor_->isAnalysisPending())
        return false;
    if (editor_)
        editor_->releaseTextCopy();
    if (editor_ && editor_->layoutManager() && editorLayoutCacheBudget_ == 0) {
        editorLayoutCacheBudget_ = editor_->layoutManager()->layoutCacheBudget();
        editor_->layoutManager()->setLayoutCacheBudget(0);
    }
    giveBackToSystem([] { return ParsedMarkdown::releasePooledMemory(); });
    return true;
}

void DocumentViewController::giveBackToSystem(std::function<std::size_t()> release) {
    // Freeing the pools and handing the pages back take a good part of a second in a long
    // text: a worker does it.
    platform::Task::run([release = std::move(release)]() mutable -> platform::Task {
        auto work = [release = std::move(release)] { platform::noteLargeRelease(release()); };
        co_await platform::detached(platform::TaskPriority::background, std::move(work));
    });
}

void DocumentViewController::restoreEditor() {
    if (!editor_)
        return;
    // Typing needs the text copy at once; the first frame rebuilds only the layouts it shows.
    if (mode_ == Mode::edit)
        editor_->ensureTextCopy();
    if (editorLayoutCacheBudget_ == 0 || !editor_->layoutManager())
        return;
    editor_->layoutManager()->setLayoutCacheBudget(std::exchange(editorLayoutCacheBudget_, 0));
}

void DocumentViewController::focusActiveView() {
    if (!isViewLoaded())
        return;
    std::shared_ptr<platform::Window> window = view()->window();
    if (!window)
        return;
    if (mode_ == Mode::read)
        window->makeFirstResponder(preview().textView());
    else if (editor_)
        window->makeFirstResponder(editor_);
}

double DocumentViewController::scrollFraction(platform::ScrollView& scrollView) {
    std::shared_ptr<platform::View> document = scrollView.documentView();
    double documentHeight = document ? document->frame().height() : 0;
    double scrollable = documentHeight - scrollView.contentView()->bounds().height();
    if (!(scrollable > 0))
        return 0;
    double fraction = scrollView.contentView()->bounds().minY() / scrollable;
    return std::min(std::max(fraction, 0.0), 1.0);
}

void DocumentViewController::setScrollFraction(double fraction, platform::ScrollView& scrollView) {
    scrollView.layoutSubtreeIfNeeded();
    std::shared_ptr<platform::ClipView> clip = scrollView.contentView();
    // The top is the top whatever the final height: a document that opens in read mode, or
    // leaves the other mode at its top, need not be laid out to its end first.
    if (fraction <= 0) {
        if (clip->bounds().minY() != 0) {
            clip->scrollToPoint(platform::Point(0, 0));
            scrollView.reflectScrolledClipView(*clip);
        }
        return;
    }
    std::shared_ptr<platform::View> document = scrollView.documentView();
    // The fraction must land on the final height: lay out the whole text first. The end needs
    // only the end of the text laid out: the text above may keep an estimated height.
    if (auto* textView = dynamic_cast<platform::TextView*>(document.get())) {
        if (fraction >= 1)
            textView->layOutEndOfText();
        else
            textView->layOutToEnd(); // the real height in place of an estimate
    }
    double documentHeight = document ? document->frame().height() : 0;
    double scrollable = documentHeight - clip->bounds().height();
    if (!(scrollable > 0))
        return;
    // std::round rounds halves away from zero.
    clip->scrollToPoint(platform::Point(0, std::round(fraction * scrollable)));
    scrollView.reflectScrolledClipView(*clip);
}

std::vector<Heading> DocumentViewController::outlineHeadings() {
    platform::checkMainThread();
    if (mode_ == Mode::read) {
        refreshPreviewIfStale();
        return preview().headings();
    }
    return currentOutline();
}

void DocumentViewController::revealHeading(int index) {
    platform::checkMainThread();
    if (mode_ == Mode::read) {
        const auto& headings = preview().headings();
        if (index < 0 || index >= int(headings.size()))
            return;
        preview().scrollTo(headings[std::size_t(index)]);
    } else {
        const std::vector<Heading>& outline = currentOutline();
        if (index < 0 || index >= int(outline.size()) || !editor_)
            return;
        editor_->reveal(outline[std::size_t(index)].range);
    }
}

} // namespace quillmere
