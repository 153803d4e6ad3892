#pragma once
// The region text is laid out in: a width (and height) with a line-fragment padding, and the
// answer to "where may this line go", which subclasses refine.

#include "platform/graphics/Geometry.hpp"

#include <cstdint>

namespace platform {

class LayoutManager;
class TextView;

// The direction a line is written in; only passed through to containers that care.
enum class WritingDirection { natural, leftToRight, rightToLeft };

// Hears how far the layout of a container's text has come; the view showing the container
// sizes itself from it. The layout manager tells the observer of its first container.
class TextLayoutObserver {
public:
    virtual ~TextLayoutObserver() = default;
    // More text was laid out in the background and layout stopped for a while short of the
    // end of the text, or it reached the end (atEnd).
    virtual void textLayoutDidProgress(bool atEnd) = 0;
    // Text not laid out before (held at an estimated height) was laid out, and everything
    // from container y `below` on (as it was placed before) moved down by dy points.
    virtual void textLayoutDidShift(double below, double dy) {
        (void)below;
        (void)dy;
    }
};

class TextContainer {
public:
    explicit TextContainer(Size size = {});
    virtual ~TextContainer();
    TextContainer(const TextContainer&) = delete;
    TextContainer& operator=(const TextContainer&) = delete;

    Size size() const { return size_; }
    // A new size lays the text out again (the layout manager hears of it).
    void setSize(Size size);
    double lineFragmentPadding() const { return lineFragmentPadding_; }
    void setLineFragmentPadding(double padding);

    bool widthTracksTextView() const { return widthTracksTextView_; }
    void setWidthTracksTextView(bool tracks) { widthTracksTextView_ = tracks; }
    bool heightTracksTextView() const { return heightTracksTextView_; }
    void setHeightTracksTextView(bool tracks) { heightTracksTextView_ = tracks; }

    // The layout manager that owns this container (non-owning; set by the layout manager).
    LayoutManager* layoutManager() const { return layoutManager_; }
    void setLayoutManager(LayoutManager* layoutManager) { layoutManager_ = layoutManager; }
    // The text view that shows this container (non-owning; set by the view).
    TextView* textView() const { return textView_; }
    void setTextView(TextView* textView) { textView_ = textView; }
    // Who hears of the layout's progress in this container (non-owning; the view showing it).
    TextLayoutObserver* layoutObserver() const { return layoutObserver_; }
    void setLayoutObserver(TextLayoutObserver* observer) { layoutObserver_ = observer; }

    // Whether every line fragment is simply the proposed rectangle cut to the width; false
    // makes the layout manager ask lineFragmentRect for every line.
    virtual bool isSimpleRectangularTextContainer() const;
    // The rectangle a line proposed at `proposed` for the character at characterIndex may take.
    // The base cuts the proposal to x in [0, width] and leaves no remaining rectangle.
    virtual Rect lineFragmentRect(Rect proposed, std::int64_t characterIndex,
                                  WritingDirection direction, Rect* remaining) const;

private:
    Size size_;
    double lineFragmentPadding_ = 5; // points inside each end of every line fragment
    bool widthTracksTextView_ = false;
    bool heightTracksTextView_ = false;
    LayoutManager* layoutManager_ = nullptr;
    TextView* textView_ = nullptr;
    TextLayoutObserver* layoutObserver_ = nullptr;
};

} // namespace platform
