#pragma once

// The find bar of a text view: a strip above the text in its scroll view (the scroll view
// shows that much less text; a text view in no scroll view has it over its top) with the
// search text and the match count. The text view keeps the
// keyboard; while the bar is open the keys that edit a search go to it. Search is incremental
// (every change of the search text finds again), case-insensitive unless told otherwise, and
// every match is highlighted.

#include "platform/foundation/Range.hpp"
#include "platform/views/View.hpp"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class Event;
class TextView;
class FindBarView;

class TextFinder {
public:
    enum Direction { forward, backward };

    explicit TextFinder(TextView& view);
    ~TextFinder();
    TextFinder(const TextFinder&) = delete;
    TextFinder& operator=(const TextFinder&) = delete;

    bool isVisible() const { return bar_ != nullptr; }
    // Opens the bar (the selection, when short and on one line, becomes the search text).
    void showFindBar();
    void hideFindBar();

    const std::u16string& searchText() const { return searchText_; }
    void setSearchText(std::u16string text);
    void setCaseSensitive(bool caseSensitive);

    // Every match in text order (found again after the text changed).
    const std::vector<Range>& matches();
    // The index of the selected match, or -1.
    int currentMatch();
    // "3 of 12", "No matches", or empty without a search text.
    std::string matchCountText();
    // Selects the next (or previous) match after the selection, wrapping around.
    void findNext(Direction direction);

    // A key for the bar: true when it took it.
    bool handleKey(const Event& event);
    void textDidChange() { stale_ = true; }
    FindBarView* bar() const { return bar_.get(); }

    // The height of the bar, points.
    static constexpr double barHeight = 34;

private:
    void search();
    void selectMatchFrom(std::int64_t location);
    void refreshBar();
    // Takes the bar out of the view tree (the scroll view gives its room back).
    void removeBar();

    TextView& view_;
    std::shared_ptr<FindBarView> bar_; // null while hidden
    std::u16string searchText_;
    bool caseSensitive_ = false;
    bool stale_ = true; // matches_ must be found again
    std::vector<Range> matches_;
};

// The strip that shows the search text and the count.
class FindBarView : public View {
public:
    using View::View;
    void setContent(std::u16string searchText, std::string count);
    const std::u16string& searchText() const { return searchText_; }
    void draw(const Rect& dirtyRect, cairo_t* cr) override;

private:
    std::u16string searchText_;
    std::string count_;
};

} // namespace platform
