#!/usr/bin/env bash
# Starts the scrolling demo, scrolls it with five notches of a real wheel and checks on screen
# that it scrolled; then drags and double-clicks in it, ends it with Ctrl+Q and checks what the
# program wrote at its end: the scroll position, the clicked stripe, the click count and the
# drag's length.
# Runs inside an X server (run-under-xvfb.sh): scrolling-demo-test.sh <scrolling-demo binary>
set -euo pipefail
demo=$1
work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/demo.log" ] && sed 's/^/demo: /' "$work/demo.log" >&2
    exit 1
}

# A fresh home and settings for every run; no accessibility bus; GTK's software renderer.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1 GTK_A11Y=none
export GSK_RENDERER=cairo
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
# GTK and fontconfig keep caches for the life of the process; in a sanitizer build they would
# read as leaks of this program.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export QM_SCROLL_STATE_FILE="$work/scroll-position"

"$demo" >"$work/demo.log" 2>&1 &
pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Scrolling demo$' | head -1) ||
    fail "the window did not appear"
[ -n "$wid" ] || fail "the window did not appear"

# Wait until the first frame is on screen: two screenshots in a row agree and are not blank.
shot() { import -window root "$work/$1.png"; }
settle() {
    local name=$1 i
    shot "$name"
    for i in $(seq 50); do
        sleep 0.1
        shot "$name-next"
        if [ "$(compare -metric AE "$work/$name.png" "$work/$name-next.png" null: 2>&1 || true)" = 0 ]; then
            return 0
        fi
        mv "$work/$name-next.png" "$work/$name.png"
    done
    return 1
}
settle before || fail "the window never stopped changing"

xdotool mousemove --window "$wid" 320 300
xdotool click --repeat 5 --delay 50 5

# The content moves: poll the screen until it differs from before.
moved=0
for i in $(seq 50); do
    shot after
    diff=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
    if [ "${diff%% *}" != 0 ]; then
        moved=1
        break
    fi
    sleep 0.1
done
[ "$moved" = 1 ] || fail "the screen did not change after scrolling"
settle after || fail "the window never stopped changing after scrolling"
if [ -n "${QM_GUI_SCREENSHOT_DIR:-}" ]; then
    cp "$work/before.png" "$work/after.png" "$QM_GUI_SCREENSHOT_DIR/"
fi

# A drag of 100 pixels down, then (after the double-click time) a double click further down.
# The window has no decorations of a window manager, so window and screen pixels agree.
xdotool mousemove --window "$wid" 320 200 mousedown 1 \
    mousemove --window "$wid" 320 250 mousemove --window "$wid" 320 300 mouseup 1
sleep 0.6
xdotool mousemove --window "$wid" 320 350 click --repeat 2 --delay 80 1
if [ -n "${QM_GUI_SCREENSHOT_DIR:-}" ]; then
    settle clicked && cp "$work/clicked.png" "$QM_GUI_SCREENSHOT_DIR/"
fi

# Keys go to the focused window (there is no window manager to focus it on a click).
xdotool windowfocus --sync "$wid"
xdotool key ctrl+q
for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "Ctrl+Q did not end the program"
fi
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "the program ended with status $status"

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
