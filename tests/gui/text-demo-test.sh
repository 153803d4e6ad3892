#!/usr/bin/env bash
# Starts the text demo, types into it with real keys (a dead key composing "é" through the input
# method included), undoes the last word, selects all, copies and pastes at the end, ends it with
# Ctrl+Q and checks the text it wrote. Runs inside an X server (run-under-xvfb.sh):
# text-demo-test.sh <text-demo binary>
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

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1 GTK_A11Y=none
export GSK_RENDERER=cairo GTK_IM_MODULE=gtk-im-context-simple
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export QM_TEXT_FILE="$work/text.txt"

"$demo" >"$work/demo.log" 2>&1 &
pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Text demo$' | head -1) ||
    fail "the window did not appear"
[ -n "$wid" ] || fail "the window did not appear"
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

for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the demo did not end on Ctrl+Q"
wait "$pid" || fail "the demo failed"
pid=""

[ -f "$work/text.txt" ] || fail "no text written"
got=$(cat "$work/text.txt")
want="Hello é okHello é ok"
[ "$got" = "$want" ] || fail "text is '$got', expected '$want'"
echo "PASS: $got"
