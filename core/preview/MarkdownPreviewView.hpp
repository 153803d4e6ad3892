#pragma once
// The reading view: a column scroll view holding a read-only, selectable PreviewTextView that
// shows one rendering at a time. It keeps the displayed rendering's headings (for the outline
// and for scrolling to them) and tables (for sideways scrolling), follows internal heading
// links, and builds the separate, unscrolled view that printing uses.

#include "core/render/MarkdownRenderer.hpp"
#include "core/render/MarkdownRendererSlices.hpp"
#include "core/render/Theme.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/View.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class TextStorage;
}

namespace quillmere {

class ColumnScrollView;
class PreviewTextView;

class MarkdownPreviewView : public platform::View, public platform::TextViewDelegate {
public:
    // Every reading view is made this way (std::make_shared<MarkdownPreviewView>(theme)); its
    // frame is (0, 0, 820, 900) until its owner places it. Main thread.
    explicit MarkdownPreviewView(Theme theme);
    ~MarkdownPreviewView() override;

    // The scroll view that fills the whole view and centres the reading column.
    const std::shared_ptr<ColumnScrollView>& scrollView() const { return scrollView_; }
    // The text view (the PreviewTextView, seen through its platform class).
    std::shared_ptr<platform::TextView> textView() const;
    // The headings of the displayed rendering (completed first while it is rendered in
    // slices); empty until the first display.
    const std::vector<Heading>& headings();

    // The look; every change re-applies background, column width and link look.
    const Theme& theme() const { return theme_; }
    void setTheme(Theme theme);

    // Shows a rendering, replacing what was shown; the scroll position stays.
    void display(const RenderedMarkdown& rendered);
    // Shows a parse rendered in slices, replacing what was shown: the blocks from the one that
    // holds the source offset `start` downwards (upwards too at the end), at least a slice of
    // them, at once; the rest in idle slices of about sliceLength source units, the text below
    // appended and the text above put in front (the layout keeps what shows in its place).
    // The same text, attributes, headings and tables as display(renderer.render(parsed)).
    void displayInSlices(const MarkdownRenderer& renderer, ParsedMarkdown parsed,
                         std::int64_t start = 0);
    // Whether a rendering in slices is still under way.
    bool isRenderingInSlices() const { return slices_ != nullptr; }
    // Renders what is left of a rendering in slices at once; nothing when none is under way.
    void finishRendering();
    // A rendering in slices that has not reached the end of the document starts again from its
    // last blocks: what a view scrolled to its end shows first.
    void renderEndFirst();
    // Source units each idle slice renders; see displayInSlices.
    std::int64_t sliceLength = SlicedRendering::defaultSliceLength;
    // Scrolls so that a heading of the displayed rendering stands 12 points below the top of
    // the visible area; a heading past the end of the text does nothing.
    void scrollTo(const Heading& heading);

    // A stand-alone text view of the rendering, width points wide and laid out to its full
    // height, always drawn in the light appearance: what the application prints. It keeps its
    // own text system alive.
    static std::shared_ptr<platform::TextView> makePrintView(const RenderedMarkdown& rendered,
                                                             double width);

    // Text view delegate: an internal heading link scrolls to its heading and is always
    // handled; any other link is left to the text view, which opens it through the desktop.
    bool clickedOnLink(platform::TextView& textView, const platform::AttributeValue& link,
                       std::int64_t index) override;
    void textViewDidChangeSelection(platform::TextView& textView) override;
    // Selecting all of the text or searching it completes a rendering in slices first.
    void textViewWillUseWholeText(platform::TextView& textView) override;

    // Points between the top of the visible area and a heading scrolled to.
    static constexpr double headingTopMargin = 12;

private:
    class DelegateLink;
    void applyTheme();
    // The room beside the visible area the widest table needs (see display).
    void updateContainerSlack();
    // Puts one step of the rendering in slices into the text, its headings and tables.
    void applyPiece(SlicedRendering::Piece& piece);
    // The same; answers how far the indices of the text after the piece moved.
    std::int64_t applyPieceKeepingPlace(SlicedRendering::Piece& piece);
    // Runs a change of the text that answers how far it moved the indices of what shows, and
    // scrolls so that what showed stays where it was on the screen.
    void keepingVisibleText(const std::function<std::int64_t()>& change);
    // One idle slice, and the next one asked for.
    void renderSlice();
    void scheduleSlice();
    void stopRenderingInSlices();

    std::shared_ptr<ColumnScrollView> scrollView_;
    std::shared_ptr<PreviewTextView> content_;
    std::vector<Heading> headings_;
    Theme theme_;
    std::shared_ptr<platform::TextStorage> storage_; // the view's own text; never replaced
    // The text view holds its delegate weakly, and a view cannot hand out a weak reference to
    // itself while it is being made: this object, owned by the view, stands in for it.
    std::shared_ptr<DelegateLink> delegateLink_;
    // The rendering in slices under way; null when none is.
    std::unique_ptr<SlicedRendering> slices_;
    // Held while slices_ renders: a posted slice finds it gone (a new display, a finished
    // rendering, the view gone) and does nothing.
    std::shared_ptr<int> sliceToken_;
};

} // namespace quillmere
