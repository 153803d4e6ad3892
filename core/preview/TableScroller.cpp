/*
 * Shows and hides a table's horizontal scroller and sets its knob from the table's scroll state. A
 * flash makes an overlay scroller opaque and schedules the fade, which animates alpha to 0 and
 * then hides the view only if alpha is still 0.
 */
#include "core/preview/TableScroller.hpp"

#include "core/layout/FlexibleTextTable.hpp"
#include "platform/foundation/DelayedPerform.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/views/AnimationContext.hpp"

#include <memory>

namespace quillmere {

using platform::Rect;

namespace {
constexpr std::string_view fadeKey = "fade";
}

TableScroller::TableScroller(Rect frame) : Scroller(frame) { platform::checkMainThread(); }

void TableScroller::flash() {
    if (scrollerStyle() != platform::ScrollerStyle::overlay)
        return;
    const auto self = std::static_pointer_cast<TableScroller>(shared_from_this());
    // Dropping the pending fade keeps one wait at a time: a second flash 1 s after the first
    // starts the fade at 2.2 s, not 1.2 s.
    platform::cancelPerform(self, fadeKey);
    setHidden(false);
    setAlphaValue(1);
    platform::performAfter(fadeDelay, self, fadeKey,
                           [](TableScroller& scroller) { scroller.fade(); });
}

void TableScroller::fade() {
    platform::checkMainThread();
    // Held weakly so that a waiting completion does not keep a removed scroller alive.
    const std::weak_ptr<TableScroller> weak =
        std::static_pointer_cast<TableScroller>(shared_from_this());
    platform::AnimationContext::runAnimationGroup(
        fadeDuration, [this](platform::AnimationContext&) { animator().setAlphaValue(0); },
        [weak] {
            platform::Task::run([weak]() -> platform::Task {
                // A flash during the fade set the alpha back to 1: the scroller stays.
                if (auto scroller = weak.lock(); scroller && scroller->alphaValue() == 0)
                    scroller->setHidden(true);
                co_return;
            });
        });
}

void TableScroller::synchronize(const FlexibleTextTable& table) {
    const double width = frame().width();
    const double range = table.maxScrollOffset;
    // A width of 300 with a range of 100 gives 0.75; when both are 0, the knob fills the track
    // instead of dividing by zero.
    setKnobProportion(width + range > 0 ? width / (width + range) : 1);
    setDoubleValue(range > 0 ? table.scrollOffset / range : 0);
}

void TableScroller::drawKnobSlot(const Rect& slotRect, bool highlight) {
    if (scrollerStyle() == platform::ScrollerStyle::legacy)
        Scroller::drawKnobSlot(slotRect, highlight);
}

void TableScroller::resetCursorRects() { addCursorRect(bounds(), platform::Cursor::arrow); }

} // namespace quillmere
