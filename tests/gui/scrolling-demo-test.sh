#!/usr/bin/env bash
# Starts the scrolling demo, scrolls it with five notches of a real wheel and checks on screen
# that it scrolled; then drags and double-clicks in it, ends it with Ctrl+Q and checks what the
# program wrote at its end: the scroll position, the clicked stripe, the click count and the
# drag's length.
# Runs inside an X server (run-under-xvfb.sh): scrolling-demo-test.sh <scrolling-demo binary>
set -euo pipefail
demo=$1
source "$(dirname "$0")/lib.sh"
export QM_SCROLL_STATE_FILE="$work/scroll-position"

start_program "$demo"
wait_for_window '^Scrolling demo$'

# Wait until the first frame is on screen: two screenshots in a row agree.
settle before || fail "the window never stopped changing"

xdotool mousemove --window "$wid" 320 300
xdotool click --repeat 5 --delay 50 5

# The content moves: poll the screen until it differs from before.
wait_for_change before after || fail "the screen did not change after scrolling"
settle after || fail "the window never stopped changing after scrolling"
keep_screenshot before after

# A drag of 100 pixels down, then (after the double-click time) a double click further down.
# The window has no decorations of a window manager, so window and screen pixels agree.
xdotool mousemove --window "$wid" 320 200 mousedown 1 \
    mousemove --window "$wid" 320 250 mousemove --window "$wid" 320 300 mouseup 1
sleep 0.6
xdotool mousemove --window "$wid" 320 350 click --repeat 2 --delay 80 1
if [ -n "${QM_GUI_SCREENSHOT_DIR:-}" ]; then
    settle clicked && keep_screenshot clicked
fi

# Keys go to the focused window (there is no window manager to focus it on a click).
xdotool windowfocus --sync "$wid"
xdotool key ctrl+q
wait_for_exit

[ -f "$QM_SCROLL_STATE_FILE" ] || fail "the program wrote no state"
value() { awk -v name="$1" '$1 == name { print $2 }' "$QM_SCROLL_STATE_FILE"; }
# Five notches of three 16-point lines each.
[ "$(value scroll-y)" = 240 ] || fail "scrolled to $(value scroll-y), expected 240"
# The double click 350 pixels down the window, under a header bar of about 50, lands about 300
# points into the content, 540 into the scrolled document: the fifth 120-point stripe.
[ "$(value selected-stripe)" = 5 ] || fail "selected stripe $(value selected-stripe), expected 5"
[ "$(value click-count)" = 2 ] || fail "click count $(value click-count), expected 2"
[ "$(value drag-distance)" = 100 ] || fail "dragged $(value drag-distance) points, expected 100"
echo "scrolled to $(value scroll-y) points, double-clicked stripe $(value selected-stripe)," \
    "dragged $(value drag-distance) points"
