#include "core/preview/MarkdownPreviewView.hpp"

#include "core/layout/FlexibleTextTable.hpp"
#include "core/layout/QuillmereLayoutManager.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ClipView.hpp"
#include "platform/views/Cursor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmere {

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {
// The frame every reading view and its scroll view start with.
constexpr Rect initialFrame(0, 0, 820, 900);
// Link look entry naming the pointer shape over a link.
constexpr std::string_view linkCursorKey = "cursor";
} // namespace

class MarkdownPreviewView::DelegateLink : public platform::TextViewDelegate {
public:
    explicit DelegateLink(MarkdownPreviewView& owner) : owner_(owner) {}
    void textViewDidChangeSelection(platform::TextView& view) override {
        owner_.textViewDidChangeSelection(view);
    }
    bool clickedOnLink(platform::TextView& view, const platform::AttributeValue& link,
                       std::int64_t index) override {
        return owner_.clickedOnLink(view, link, index);
    }
    void textViewWillUseWholeText(platform::TextView& view) override {
        owner_.textViewWillUseWholeText(view);
    }

private:
    MarkdownPreviewView& owner_; // owns this object, so outlives it
};

MarkdownPreviewView::MarkdownPreviewView(Theme theme)
    : View(initialFrame), theme_(std::move(theme)),
      storage_(std::make_shared<platform::TextStorage>()),
      delegateLink_(std::make_shared<DelegateLink>(*this)) {
    platform::checkMainThread();
    auto made = makeScrollingTextView(storage_, TextColumn::reading, viewType<PreviewTextView>,
                                      initialFrame);
    scrollView_ = std::move(made.scrollView);
    content_ = std::move(made.textView);
    if (auto* layoutManager = content_->layoutManager())
        layoutManager->setDelegate(std::weak_ptr<PreviewTextView>(content_));

    content_->setEditable(false);
    content_->setSelectable(true);
    content_->setUsesFindBar(true);
    content_->setIncrementalSearchingEnabled(true);
    content_->setDelegate(delegateLink_);
    content_->setAccessibilityLabel("Markdown preview");

    scrollView_->setFrame(bounds());
    scrollView_->setAutoresizingMask(platform::Autoresizing::widthSizable |
                                     platform::Autoresizing::heightSizable);
    addSubview(scrollView_);
    applyTheme();
}

MarkdownPreviewView::~MarkdownPreviewView() = default;

std::shared_ptr<platform::TextView> MarkdownPreviewView::textView() const { return content_; }

void MarkdownPreviewView::setTheme(Theme theme) {
    theme_ = std::move(theme);
    applyTheme();
}

void MarkdownPreviewView::applyTheme() {
    content_->setBackgroundColor(theme_.background);
    scrollView_->setBackgroundColor(theme_.background);
    scrollView_->setMaxContentWidth(theme_.contentWidth);
    // Links take the theme's colour and the pointing hand, never an underline.
    platform::AttributeDictionary linkLook;
    linkLook.set(platform::AttributeName::foregroundColor, theme_.link);
    linkLook.set(linkCursorKey, platform::Cursor::pointingHand);
    content_->setLinkTextAttributes(std::move(linkLook));
}

const std::vector<Heading>& MarkdownPreviewView::headings() {
    finishRendering();
    return headings_;
}

void MarkdownPreviewView::display(const RenderedMarkdown& rendered) {
    stopRenderingInSlices();
    headings_ = rendered.headings;
    content_->tables = rendered.tables;
    content_->resetGesture();
    content_->setNeedsLayout(true);
    updateContainerSlack();

    if (platform::TextStorage* storage = content_->textStorage()) {
        if (rendered.attributedString)
            storage->setAttributedString(*rendered.attributedString);
        else
            storage->setAttributedString(platform::AttributedString());
    }
}

void MarkdownPreviewView::updateContainerSlack() {
    // The container needs room beside the visible area for the widest table at its
    // comfortable widths; the table's own indent does not count.
    double slack = 0;
    for (const RenderedTable& entry : content_->tables) {
        const FlexibleTextTable& table = *entry.table;
        double width = 0;
        for (double column : table.comfortableWidths)
            width += column;
        // Each column's chrome, and one point for the border closing the last column.
        width += table.cellChrome * double(table.naturalWidths.size()) + 1;
        slack = std::max(slack, width);
    }
    slack = std::ceil(slack);
    if (scrollView_->containerSlack != slack) {
        scrollView_->containerSlack = slack;
        scrollView_->tile();
    }
}

void MarkdownPreviewView::displayInSlices(const MarkdownRenderer& renderer, ParsedMarkdown parsed,
                                          std::int64_t start) {
    platform::checkMainThread();
    stopRenderingInSlices();
    headings_.clear();
    content_->tables.clear();
    content_->resetGesture();
    content_->setNeedsLayout(true);
    platform::TextStorage* storage = content_->textStorage();
    if (!storage)
        return;
    slices_ = std::make_unique<SlicedRendering>(renderer, std::move(parsed), start);
    // The first screen: at least a slice, upwards too when the blocks below run out first.
    storage->beginEditing();
    storage->setAttributedString(platform::AttributedString());
    // Room for the whole rendering up front (it is rarely longer than its source): grown slice
    // by slice, the text and its runs would be copied whole at each doubling, a long stall in
    // a long text, and keep up to twice the room they need.
    const auto sourceLength = std::int64_t(slices_->parsed().source().size());
    storage->reserve(sourceLength, std::size_t(sourceLength / 16));
    do {
        SlicedRendering::Piece piece = slices_->renderNext(sliceLength);
        applyPiece(piece);
    } while (!slices_->isComplete() && slices_->renderedSourceLength() < sliceLength);
    storage->endEditing();
    updateContainerSlack();
    if (slices_->isComplete()) {
        stopRenderingInSlices();
        return;
    }
    sliceToken_ = std::make_shared<int>(0);
    scheduleSlice();
}

void MarkdownPreviewView::applyPiece(SlicedRendering::Piece& piece) {
    platform::TextStorage* storage = content_->textStorage();
    const platform::Range replaced = piece.replaced;
    const std::int64_t inserted = piece.text ? piece.text->length() : 0;
    const std::int64_t delta = inserted - replaced.length;
    if (piece.text || replaced.length > 0)
        storage->replaceCharacters(replaced,
                                   piece.text ? *piece.text : platform::AttributedString());
    // What the replaced characters held is in the piece anew; what follows them moves.
    auto update = [&](auto& entries, auto& added) {
        std::erase_if(entries, [&](const auto& entry) {
            return replaced.length > 0 && entry.range.location >= replaced.location &&
                   entry.range.location < replaced.max();
        });
        for (auto& entry : entries)
            if (entry.range.location >= replaced.max() && delta != 0)
                entry.range.location += delta;
        const auto at = std::lower_bound(entries.begin(), entries.end(), replaced.location,
                                         [](const auto& entry, std::int64_t location) {
                                             return entry.range.location < location;
                                         });
        entries.insert(at, std::make_move_iterator(added.begin()),
                       std::make_move_iterator(added.end()));
    };
    update(headings_, piece.headings);
    update(content_->tables, piece.tables);
    const std::int64_t length = storage->length();
    for (RenderedTable& table : content_->tables)
        table.range.length = std::min(table.range.length, length - table.range.location);
    if (!piece.tables.empty())
        content_->resetGesture();
    // Slugs count the headings before them: those made below a start further down are final
    // once the text above is rendered too.
    if (slices_->isComplete() && !slices_->startedAtTop())
        SlicedRendering::assignSlugs(headings_);
}

void MarkdownPreviewView::scheduleSlice() {
    std::weak_ptr<int> token = sliceToken_;
    platform::RunLoop::main().postWhenIdle([this, token] {
        // The token lives as long as the rendering in slices it was made for, and no longer
        // than this view.
        if (!token.expired())
            renderSlice();
    });
}

std::int64_t MarkdownPreviewView::applyPieceKeepingPlace(SlicedRendering::Piece& piece) {
    const std::int64_t before = content_->textStorage()->length();
    applyPiece(piece);
    // Text put in front moves every index after it; text appended moves none that shows.
    return piece.replaced.location == 0 && before > 0 ? content_->textStorage()->length() - before
                                                      : 0;
}

void MarkdownPreviewView::keepingVisibleText(const std::function<std::int64_t()>& change) {
    // Only text put in front moves what shows.
    if (!slices_ || !slices_->rendersUpwardsNext()) {
        change();
        return;
    }
    const std::shared_ptr<platform::ClipView> clip = content_->enclosingClipView();
    platform::LayoutManager* layoutManager = content_->layoutManager();
    platform::TextContainer* container = content_->textContainer();
    const platform::TextStorage* storage = content_->textStorage();
    if (!clip || !layoutManager || !container || !storage || storage->length() == 0) {
        change();
        return;
    }
    // What shows keeps its place: the end stays at the end, anything else the line at the top.
    const Rect visible = clip->bounds();
    const bool atEnd = visible.maxY() >= content_->frame().maxY() - 0.5;
    const Point origin = content_->textContainerOrigin();
    // The first line that shows: the first of a band a point high at the top of the view.
    const double y = std::max(0.0, visible.minY() - origin.y);
    const std::int64_t index =
        layoutManager->glyphRange(Rect(0, y, container->size().width, 1)).location;
    const double offset =
        visible.minY() - (layoutManager->lineFragmentRect(index).minY() + origin.y);
    // Text appended below moves nothing that shows.
    const std::int64_t shift = change();
    if (shift == 0)
        return;
    double top = 0;
    if (atEnd) {
        content_->layOutEndOfText();
        top = content_->frame().maxY() - visible.height();
    } else {
        const Rect line = layoutManager->lineFragmentRect(index + shift);
        if (content_->isHeightEstimated())
            content_->sizeToFit();
        top = line.minY() + origin.y + offset;
    }
    top = std::max(0.0, std::min(top, content_->frame().maxY() - visible.height()));
    clip->scrollToPoint(Point(visible.minX(), top));
    scrollView_->reflectScrolledClipView(*clip);
}

void MarkdownPreviewView::renderSlice() {
    if (!slices_)
        return;
    keepingVisibleText([&] {
        SlicedRendering::Piece piece = slices_->renderNext(sliceLength);
        const std::int64_t shift = applyPieceKeepingPlace(piece);
        if (!piece.tables.empty())
            updateContainerSlack();
        return shift;
    });
    if (slices_->isComplete())
        stopRenderingInSlices();
    else
        scheduleSlice();
}

void MarkdownPreviewView::finishRendering() {
    if (!slices_)
        return;
    platform::TextStorage* storage = content_->textStorage();
    keepingVisibleText([&] {
        std::int64_t shift = 0;
        storage->beginEditing();
        while (!slices_->isComplete()) {
            // The rest in one step where it can be: one edit of the text instead of many.
            SlicedRendering::Piece piece =
                slices_->renderNext(std::numeric_limits<std::int64_t>::max());
            shift += applyPieceKeepingPlace(piece);
        }
        storage->endEditing();
        updateContainerSlack();
        return shift;
    });
    stopRenderingInSlices();
}

void MarkdownPreviewView::renderEndFirst() {
    if (!slices_ || slices_->hasEnd())
        return;
    const MarkdownRenderer renderer = slices_->renderer();
    ParsedMarkdown parsed = slices_->parsed();
    const auto end = std::int64_t(parsed.source().size());
    displayInSlices(renderer, std::move(parsed), end);
}

void MarkdownPreviewView::stopRenderingInSlices() {
    slices_.reset();
    sliceToken_.reset();
}

void MarkdownPreviewView::textViewWillUseWholeText(platform::TextView&) { finishRendering(); }

void MarkdownPreviewView::scrollTo(const Heading& heading) {
    platform::LayoutManager* layoutManager = content_->layoutManager();
    platform::TextContainer* container = content_->textContainer();
    if (!layoutManager || !container)
        return;
    const platform::TextStorage* storage = content_->textStorage();
    const std::int64_t length = storage ? storage->length() : 0;
    if (heading.range.location > length || heading.range.location < 0)
        return;
    const platform::Range characters{
        heading.range.location,
        std::clamp<std::int64_t>(heading.range.length, 0, length - heading.range.location)};
    const platform::Range glyphs = layoutManager->glyphRange(characters);
    const Rect rect = layoutManager->boundingRect(glyphs);
    // Laid out down to the heading now: a height estimated from less grows to take it in.
    if (content_->isHeightEstimated())
        content_->sizeToFit();
    const Point origin = content_->textContainerOrigin();
    // As tall as the visible area: scrolled to visible, its top lands at the top wherever the
    // document is long enough.
    const Rect target(rect.x() + origin.x, rect.y() + origin.y - headingTopMargin, rect.width(),
                      scrollView_->contentSize().height);
    content_->scrollRectToVisible(target);
}

bool MarkdownPreviewView::clickedOnLink(platform::TextView&, const platform::AttributeValue& link,
                                        std::int64_t) {
    platform::checkMainThread();
    const platform::URL* url = link.get<platform::URL>();
    if (!url)
        return false;
    const std::optional<std::u16string> slug = MarkdownRenderer::anchorSlug(*url);
    if (!slug)
        return false;
    finishRendering(); // the slugs of the whole document
    const auto heading = std::find_if(headings_.begin(), headings_.end(),
                                      [&](const Heading& h) { return h.slug == *slug; });
    if (heading != headings_.end())
        scrollTo(*heading);
    // An internal link to no heading does nothing, and never goes to the desktop.
    return true;
}

void MarkdownPreviewView::textViewDidChangeSelection(platform::TextView&) {
    platform::checkMainThread();
    content_->revealSelectionInTable();
}

std::shared_ptr<platform::TextView>
MarkdownPreviewView::makePrintView(const RenderedMarkdown& rendered, double width) {
    constexpr double largest = std::numeric_limits<double>::max();
    auto storage = rendered.attributedString
                       ? std::make_shared<platform::TextStorage>(*rendered.attributedString)
                       : std::make_shared<platform::TextStorage>();
    auto layoutManager = std::make_shared<QuillmereLayoutManager>();
    storage->addLayoutManager(layoutManager);
    auto container = std::make_shared<platform::TextContainer>(Size(width, largest));
    layoutManager->addTextContainer(container);

    auto view = std::make_shared<platform::TextView>(Rect(0, 0, width, 10), container);
    // The caller keeps only the view: the view keeps the storage, which keeps the layout
    // manager, which keeps the container.
    view->keepTextStorage(storage);
    view->setEditable(false);
    view->setDrawsBackground(false);
    view->setVerticallyResizable(false);
    view->setAppearance(platform::Appearance::light());

    layoutManager->ensureLayout();
    const double height = std::max(1.0, std::ceil(layoutManager->usedRect().height()));
    view->setFrameSize(Size(width, height));
    return view;
}

} // namespace quillmere
