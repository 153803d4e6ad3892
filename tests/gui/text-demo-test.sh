#!/usr/bin/env bash
# Starts the text demo, types into it with real keys (a dead key composing "é" through the input
# method included), undoes the last word, selects all, copies and pastes at the end, ends it with
# Ctrl+Q and checks the text it wrote. Runs inside an X server (run-under-xvfb.sh):
# text-demo-test.sh <text-demo binary>
set -euo pipefail
demo=$1
source "$(dirname "$0")/lib.sh"
# The input method built into GTK composes the dead key, whatever the machine has installed.
export GTK_IM_MODULE=gtk-im-context-simple
export QM_TEXT_FILE="$work/text.txt"

start_program "$demo"
wait_for_window '^Text demo$'
xdotool windowfocus --sync "$wid" || true
xdotool mousemove --window "$wid" 200 200 click 1
sleep 0.3

xdotool type --delay 40 "Hello world"
xdotool key --delay 60 ctrl+z
xdotool key --delay 60 dead_acute e
xdotool type --delay 40 " ok"
xdotool key --delay 80 ctrl+a ctrl+c ctrl+End ctrl+v
sleep 0.5
xdotool key ctrl+q
wait_for_exit

[ -f "$work/text.txt" ] || fail "no text written"
got=$(cat "$work/text.txt")
want="Hello é okHello é ok"
[ "$got" = "$want" ] || fail "text is '$got', expected '$want'"
echo "PASS: $got"
