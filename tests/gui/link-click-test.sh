#!/usr/bin/env bash
# Clicks links in Quillmere's reading view, in a virtual X server (run-under-xvfb.sh):
#   link-click-test.sh <quillmere binary>
#  1. a javascript: link asks "Open this link?" first; Escape answers Cancel;
#  2. a link to a local shell script (with its execute bit) is refused with a message and the
#     script never runs.
# Screenshots go to $QM_GUI_SCREENSHOT_DIR when set.
set -euo pipefail
app=$(realpath "$1")
source "$(dirname "$0")/lib.sh"
# The names of the visible windows other than the document's.
document_window='^links\.md$'
export QM_TEST_STATE_FILE="$work/state" LANG=C.UTF-8
printf '# Links\n\n[Run this](javascript:alert(1)) and [script](run.sh)\n' >"$work/links.md"
printf '#!/bin/sh\ntouch "%s/ran"\n' "$work" >"$work/run.sh"
chmod +x "$work/run.sh"

cd "$HOME"
start_program "$app" "$work/links.md"
wait_for_window '^links\.md$'
await_state $'^links\\.md\t'
xdotool windowfocus --sync "$wid" || true
xdotool key --delay 60 ctrl+r
await_state $'^links\\.md\t[0-9]+ words\tread\t'
sleep 0.5
shot 0-read && keep_screenshot 0-read

# --- 1. javascript: asks first ---
# The reading column starts at x 75; the paragraph's baseline is near y 139 (the test fonts).
xdotool mousemove --window "$wid" 105 133 click 1
await_window "$document_window" '^Open this link\?$'
shot 1-asked && keep_screenshot 1-asked
xdotool key Escape
for _ in $(seq 50); do
    [ -z "$(other_windows "$document_window")" ] && break
    sleep 0.1
done
[ -z "$(other_windows "$document_window")" ] || fail "the question stayed: $(other_windows "$document_window")"

# --- 2. A script is refused ---
xdotool mousemove --window "$wid" 194 133 click 1
await_window "$document_window" '^This link was not opened$'
shot 2-refused && keep_screenshot 2-refused
other_windows "$document_window" | grep -qxF "Open this link?" && fail "a script link was asked about"
xdotool key Escape
sleep 0.5
[ ! -e "$work/ran" ] || fail "the script ran"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
stop_program
echo "PASS"
