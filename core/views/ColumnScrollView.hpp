#pragma once
// The scroll view of the editor and the reading view: it centres a reading column of at most
// maxContentWidth points with at least minHorizontalInset points of margin at each side and
// verticalInset points above and below the text, and pushes that column into the text system
// at every tiling: into a ColumnTextContainer's geometry fields (the reading view) or into the
// text view's textContainerInset (the editor's width-tracking container).
//
// While the geometry changes it keeps a document that is shown from its top pinned to the top,
// so that the re-layout of a resize does not leave the text scrolled a little way down.

#include "platform/views/ScrollView.hpp"

#include <memory>
#include <type_traits>

namespace platform {
class TextContainer;
class TextStorage;
class TextView;
} // namespace platform

namespace quillmere {

class ColumnScrollView : public platform::ScrollView {
public:
    explicit ColumnScrollView(platform::Rect frame = platform::Rect());

    // Widest column (points). Every assignment marks the scroll view as needing layout, even
    // of the value it already has, so the next layout pass tiles it again.
    double maxContentWidth() const { return maxContentWidth_; }
    void setMaxContentWidth(double width);

    // The next three take effect at the next tile; assigning them lays nothing out.
    double minHorizontalInset = 28; // least margin beside the column; a container's edgeInset
    double verticalInset = 26;      // space above and below the text; also the pinning distance
    double containerSlack = 0;      // extra container width each side of the visible area

    // Whether a geometry change is running pinned to the top (only ever true inside one).
    bool pinsTop() const { return pinsTop_; }

    // The column's margin for a visible width: max(minHorizontalInset,
    // floor((width - maxContentWidth) / 2)).
    double columnInset(double visibleWidth) const;

    // The platform's tiling, then the column update.
    void tile() override;
    // Every scroll passes here; while pinned, the y goes to the top.
    void scrollClipView(platform::ClipView& clip, platform::Point point) override;
    void setFrameSize(platform::Size size) override;

private:
    template <class Change> void changePinned(Change&& change);
    void scrollToTopAfterPinning();
    // A scroll to y that reaches the end of a text view whose height is still estimated lays
    // the text out to its end first; returns the y for the text's real end.
    double settleEstimatedEnd(const platform::ClipView& clip, double y);

    double maxContentWidth_ = 720; // points
    bool pinsTop_ = false;         // true only while a pinned change runs
};

// Which text container makeScrollingTextView builds.
enum class TextColumn {
    reading, // a ColumnTextContainer laid out by the scroll view's column (the reading view)
    plain,   // a plain container that tracks the text view's width (the editor)
};

// Names the text-view class makeScrollingTextView makes: viewType<PreviewTextView>.
template <class View> struct ViewType {};
template <class View> inline constexpr ViewType<View> viewType{};

template <class View> struct ScrollingTextView {
    std::shared_ptr<ColumnScrollView> scrollView;
    std::shared_ptr<View> textView;
};

// Makes a text view of the requested class on its container (the class's (frame, container)
// constructor); used by the template below.
using TextViewMaker = std::shared_ptr<platform::TextView> (*)(
    platform::Rect frame, std::shared_ptr<platform::TextContainer> container);

// The one builder of a scrolling text view on a storage the caller keeps: a new
// QuillmereLayoutManager (replacing every layout manager the storage had), a ColumnScrollView
// with a vertical scroller only, the container `column` asks for, and the text view, which
// becomes the scroll view's document view. Callers pass the frame (0, 0, 820, 900) and then
// size and place the scroll view themselves.
ScrollingTextView<platform::TextView>
makeScrollingTextView(const std::shared_ptr<platform::TextStorage>& storage, TextColumn column,
                      TextViewMaker makeView, platform::Rect frame);

template <class View>
requires std::is_base_of_v<platform::TextView, View> ScrollingTextView<View>
makeScrollingTextView(const std::shared_ptr<platform::TextStorage>& storage, TextColumn column,
                      ViewType<View>, platform::Rect frame) {
    TextViewMaker maker = [](platform::Rect viewFrame,
                             std::shared_ptr<platform::TextContainer> container)
        -> std::shared_ptr<platform::TextView> {
        return std::make_shared<View>(viewFrame, std::move(container));
    };
    auto made = makeScrollingTextView(storage, column, maker, frame);
    return {std::move(made.scrollView), std::static_pointer_cast<View>(made.textView)};
}

} // namespace quillmere
