#include "core/preview/MarkdownPreviewView.hpp"

#include "core/layout/FlexibleTextTable.hpp"
#include "core/layout/QuillmereLayoutManager.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"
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

void MarkdownPreviewView::display(const RenderedMarkdown& rendered) {
    headings_ = rendered.headings;
    content_->tables = rendered.tables;
    content_->resetGesture();
    content_->setNeedsLayout(true);

    // The container needs room beside the visible area for the widest table at its
    // comfortable widths; the table's own indent does not count.
    double slack = 0;
    for (const RenderedTable& entry : rendered.tables) {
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

    if (platform::TextStorage* storage = content_->textStorage()) {
        if (rendered.attributedString)
            storage->setAttributedString(*rendered.attributedString);
        else
            storage->setAttributedString(platform::AttributedString());
    }
}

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
