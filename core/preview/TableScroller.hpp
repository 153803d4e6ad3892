#pragma once
// The small horizontal scroller of one wide table of the reading view, a subview of the text
// view placed just under the table's rows so that it moves with the text. With legacy scrollers
// it always shows its track; with overlay scrollers it shows only for a moment when flashed and
// then fades out.

#include "core/render/MarkdownRenderer.hpp"
#include "platform/views/Scroller.hpp"

#include <optional>

namespace quillmere {

class FlexibleTextTable;

class TableScroller : public platform::Scroller {
public:
    // From a flash to the start of the fade, and the fade itself (seconds).
    static constexpr double fadeDelay = 1.2;
    static constexpr double fadeDuration = 0.3;
    // A click in the track moves the table by this fraction of the scroller's width.
    static constexpr double pageFraction = 0.9;

    explicit TableScroller(platform::Rect frame = platform::Rect());

    // The table this scroller drives; set by the text view when it places its scrollers.
    std::optional<RenderedTable> table;

    // Overlay scrollers only: shows the scroller and restarts the wait before it fades.
    void flash();
    // Fades the scroller out and hides it at the end, unless a flash came meanwhile.
    void fade();

    // The knob stands for the visible part of the table and the track for its whole width.
    void synchronize(const FlexibleTextTable& table);

    static bool isCompatibleWithOverlayScrollers() { return true; }

    // Overlay table scrollers draw no track.
    void drawKnobSlot(const platform::Rect& slotRect, bool highlight) override;
    // The arrow over the scroller, never the text's I-beam beneath it.
    void resetCursorRects() override;
};

} // namespace quillmere
