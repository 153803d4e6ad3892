/*
 * Finds a search text in a text view and reports the result in a bar. A change of the search text,
 * the case setting or the document only marks the match list stale, and the next call to matches()
 * runs search() to refill it, so count, navigation and highlights read one list. The current match
 * is not stored: it is the one that equals the view's selection, so moving to a match means
 * selecting it. The bar only displays strings pushed to it by refreshBar(), while keys arrive
 * through handleKey().
 */
#include "platform/views/TextFinder.hpp"

#include "platform/foundation/Unicode.hpp"
#include "platform/graphics/Drawing.hpp"
#include "platform/text/TextBoundaries.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/TextView.hpp"

#include <unicode/uchar.h>

#include <algorithm>

namespace platform {

namespace {

// Case folding unit by unit keeps every offset of the folded text equal to the original's,
// which the matches need; the few characters whose folding changes length fold to themselves.
std::u16string folded(std::u16string_view text) {
    std::u16string result(text);
    // Surrogate halves are skipped, so letters beyond U+FFFF match only in the same case.
    for (char16_t& unit : result)
        if (!(unit >= 0xD800 && unit <= 0xDFFF)) {
            const UChar32 fold = u_foldCase(unit, U_FOLD_CASE_DEFAULT);
            if (fold <= 0xFFFF)
                unit = char16_t(fold);
        }
    return result;
}

} // namespace

TextFinder::TextFinder(TextView& view) : view_(view) {}

TextFinder::~TextFinder() { removeBar(); }

void TextFinder::removeBar() {
    if (!bar_)
        return;
    // The slot is cleared only while it still holds this bar; otherwise another bar put there
    // since would be taken out.
    if (auto scrollView = std::dynamic_pointer_cast<ScrollView>(bar_->superview());
        scrollView && scrollView->findBarView() == bar_)
        scrollView->setFindBarView(nullptr);
    else
        bar_->removeFromSuperview();
}

void TextFinder::showFindBar() {
    if (!bar_) {
        bar_ = std::make_shared<FindBarView>();
        bar_->setAutoresizingMask(Autoresizing::widthSizable);
        if (auto scrollView = view_.enclosingScrollView()) {
            // Above the text: the scroll view gives the bar the top and shows less text.
            bar_->setFrame(Rect(0, 0, scrollView->bounds().width(), barHeight));
            scrollView->setFindBarView(bar_);
            scrollView->setFindBarVisible(true);
        } else {
            // A text view in no scroll view has no room above it: the bar covers its top.
            bar_->setFrame(Rect(0, 0, view_.bounds().width(), barHeight));
            view_.addSubview(bar_);
        }
    }
    const Range selection = view_.selectedRange();
    // A selection of 200 units or more, or one with a line break, leaves the previous search text
    // in place.
    if (!selection.empty() && selection.length < 200 && view_.textStorage()) {
        std::u16string chosen = view_.textStorage()->substring(selection);
        if (chosen.find_first_of(u"\r\n") == std::u16string::npos)
            setSearchText(std::move(chosen));
    }
    refreshBar();
    view_.setNeedsDisplay();
}

void TextFinder::hideFindBar() {
    // removeBar() needs bar_, so it runs before the reset. The search text stays for the next
    // opening.
    removeBar();
    bar_.reset();
    view_.setNeedsDisplay();
}

void TextFinder::setSearchText(std::u16string text) {
    if (text == searchText_)
        return;
    searchText_ = std::move(text);
    // Must be set before selectMatchFrom(), which would otherwise pick from the matches of the old
    // text.
    stale_ = true;
    // Starts at the selection's beginning, not its end, so a growing search text can stay on its
    // match. In "cab cat" from 0, "ca" selects 0 and "cat" moves to 4; going back to "ca" stays at
    // 4.
    if (view_.isIncrementalSearchingEnabled() || !bar_)
        selectMatchFrom(view_.selectedRange().location);
    refreshBar();
    view_.setNeedsDisplay();
}

void TextFinder::setCaseSensitive(bool caseSensitive) {
    caseSensitive_ = caseSensitive;
    stale_ = true;
    refreshBar();
    view_.setNeedsDisplay();
}

void TextFinder::search() {
    stale_ = false;
    matches_.clear();
    if (searchText_.empty())
        return;
    // Told before string() is taken: that is a view into the storage, and an edit made by the
    // delegate could leave it dangling.
    if (auto delegate = view_.delegate())
        delegate->textViewWillUseWholeText(view_);
    const std::u16string_view original = view_.string();
    std::u16string foldedText;
    std::u16string needle = searchText_;
    std::u16string_view text = original;
    if (!caseSensitive_) {
        // Only copies are folded: the bar keeps the text as typed, and offsets found in the folded
        // text hold for the original.
        foldedText = folded(original);
        needle = folded(needle);
        text = foldedText;
    }
    std::size_t at = text.find(needle);
    while (at != std::u16string_view::npos) {
        const Range match{std::int64_t(at), std::int64_t(needle.size())};
        // A match that would cut a cluster (half an emoji, a letter without its accent) is
        // not one.
        if (boundaries::clusterStart(original, match.location) == match.location &&
            boundaries::clusterStart(original, match.max()) == match.max())
            matches_.push_back(match);
        // Continues after the whole hit, even a rejected one, so matches never overlap and stay
        // sorted: "aa" in "aaaa" gives 0 and 2.
        at = text.find(needle, at + needle.size());
    }
}

const std::vector<Range>& TextFinder::matches() {
    if (stale_)
        search();
    return matches_;
}

int TextFinder::currentMatch() {
    const Range selection = view_.selectedRange();
    const auto& all = matches();
    // Only an exactly equal range counts; a selection that is larger or smaller than a match gives
    // -1.
    const auto found = std::find(all.begin(), all.end(), selection);
    return found == all.end() ? -1 : int(found - all.begin());
}

std::string TextFinder::matchCountText() {
    if (searchText_.empty())
        return "";
    const auto& all = matches();
    if (all.empty())
        return "No matches";
    const int current = currentMatch();
    if (current < 0)
        return std::to_string(all.size()) + (all.size() == 1 ? " match" : " matches");
    return std::to_string(current + 1) + " of " + std::to_string(all.size());
}

void TextFinder::selectMatchFrom(std::int64_t location) {
    const auto& all = matches();
    if (all.empty())
        return;
    // The binary search relies on the matches being in text order. It takes the first one starting
    // at or after the location, else wraps to the first of all.
    auto next = std::lower_bound(all.begin(), all.end(), location,
                                 [](const Range& r, std::int64_t at) { return r.location < at; });
    const Range match = next == all.end() ? all.front() : *next;
    view_.setSelectedRange(match);
    view_.scrollRangeToVisible(match);
    view_.showFindIndicatorForRange(match);
}

void TextFinder::findNext(Direction direction) {
    const auto& all = matches();
    if (all.empty()) {
        refreshBar();
        return;
    }
    const Range selection = view_.selectedRange();
    Range match;
    // With matches of length 3 at 0, 4 and 9 and the one at 4 selected, forward needs a start of
    // at least 7 and takes 9; backward needs an end of at most 4 and takes 0.
    if (direction == forward) {
        auto next = std::find_if(all.begin(), all.end(), [&](const Range& r) {
            return r.location >= selection.max() && !(r == selection);
        });
        match = next == all.end() ? all.front() : *next;
    } else {
        auto previous = std::find_if(all.rbegin(), all.rend(), [&](const Range& r) {
            return r.max() <= selection.location && !(r == selection);
        });
        match = previous == all.rend() ? all.back() : *previous;
    }
    view_.setSelectedRange(match);
    view_.scrollRangeToVisible(match);
    view_.showFindIndicatorForRange(match);
    // Comes after the selection is set, because the "2 of 3" text is worked out from it.
    refreshBar();
}

bool TextFinder::handleKey(const Event& event) {
    const bool control = contains(event.modifierFlags(), ModifierFlags::control);
    switch (event.key()) {
    case Key::escape:
        hideFindBar();
        return true;
    case Key::enter:
        findNext(contains(event.modifierFlags(), ModifierFlags::shift) ? backward : forward);
        return true;
    case Key::backspace:
        // Control clears the whole search text; otherwise the last cluster goes as one, so an
        // accented letter is not left half deleted.
        if (control || searchText_.empty())
            setSearchText(u"");
        else
            setSearchText(
                searchText_.substr(0, std::size_t(boundaries::previousCluster(
                                          searchText_, std::int64_t(searchText_.size())))));
        return true;
    case Key::character:
        // Shortcuts and keys without text are handed back to the caller.
        if (control || contains(event.modifierFlags(), ModifierFlags::command) ||
            event.characters().empty())
            return false;
        setSearchText(searchText_ + event.characters());
        return true;
    default:
        return false;
    }
}

void TextFinder::refreshBar() {
    if (bar_)
        bar_->setContent(searchText_, matchCountText());
}

// --- The bar ---

void FindBarView::setContent(std::u16string searchText, std::string count) {
    searchText_ = std::move(searchText);
    count_ = std::move(count);
    setNeedsDisplay();
}

void FindBarView::draw(const Rect&, cairo_t* cr) {
    const Appearance appearance = effectiveAppearance();
    fillRect(cr, bounds(), Color::textBackground(), appearance);
    fillRect(cr, Rect(0, bounds().maxY() - 1, bounds().width(), 1), Color::separator(), appearance);
    // The 140 points cover the left margin of 8 and leave 132 for the count. A bar 400 wide has
    // its field from 8 to 268 and the count starting at 278; a narrow bar keeps a field of 40.
    const Rect field(8, 5, std::max(40.0, bounds().width() - 140), bounds().height() - 10);
    fillRoundedRect(cr, field, 5, 5, Color::secondaryLabel().withAlphaComponent(0.12), appearance);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    setSourceColor(cr, Color::label(), appearance);
    cairo_move_to(cr, field.minX() + 8, field.midY() + 4.5);
    cairo_show_text(cr, utf8FromUTF16(searchText_).c_str());
    setSourceColor(cr, Color::secondaryLabel(), appearance);
    cairo_move_to(cr, field.maxX() + 10, field.midY() + 4.5);
    cairo_show_text(cr, count_.c_str());
}

} // namespace platform
