#!/usr/bin/env bash
# Starts the editor demo on a short Markdown list, types into it with real keys and checks the
# text it wrote at its end: Return after a list item continues the list, Tab indents the new
# item, Ctrl+Z takes back the last word, Ctrl+I and Ctrl+B wrap text in Markdown markers.
# Runs inside an X server (run-under-xvfb.sh): editor-demo-test.sh <editor-demo binary> <file.md>
set -euo pipefail
demo=$1
file=$2
source "$(dirname "$0")/lib.sh"
export QM_TEXT_FILE="$work/text.md"

start_program "$demo" "$file"
wait_for_window '^Editor demo$'
xdotool windowfocus --sync "$wid" || true
sleep 0.3

xdotool key --delay 60 ctrl+End Return
xdotool type --delay 40 "eggs"
xdotool key --delay 60 Return Tab
xdotool type --delay 40 "bread"
xdotool key --delay 60 ctrl+z
xdotool type --delay 40 "jam now"
xdotool key --delay 60 ctrl+shift+Left ctrl+i End
xdotool type --delay 40 " "
xdotool key --delay 60 ctrl+b
xdotool type --delay 40 "fresh"
sleep 0.3
stop_program

[ -f "$QM_TEXT_FILE" ] || fail "no text written"
got=$(cat "$QM_TEXT_FILE")
want=$(printf '# Shopping\n\n- milk\n- eggs\n    - jam *now* **fresh**')
[ "$got" = "$want" ] || fail "text is '$got', expected '$want'"
echo "PASS"
