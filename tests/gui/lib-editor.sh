# Shared steps of the editor's GUI test, sourced by editor-demo-test.sh: a private work
# directory removed at the end, a fresh home and settings, the demo started in the background and
# its window found by title, and the end of the demo awaited.
# Uses: $work (made here), $pid (the demo, once started).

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

# A fresh home and settings for every run; no accessibility bus; GTK's software renderer; the
# simple input method, so that keys arrive as typed.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1 GTK_A11Y=none
export GSK_RENDERER=cairo GTK_IM_MODULE=gtk-im-context-simple
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
# GTK and fontconfig keep caches for the life of the process; in a sanitizer build they would
# read as leaks of this program.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# start_demo <title> <command...>: starts the demo, waits for its window and gives it the
# keyboard; sets $wid.
start_demo() {
    local title=$1
    shift
    "$@" >"$work/demo.log" 2>&1 &
    pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -1) ||
        fail "the window did not appear"
    [ -n "$wid" ] || fail "the window did not appear"
    xdotool windowfocus --sync "$wid" || true
}

# end_demo: Ctrl+Q, then waits (at most 10 s) for the demo to end on its own.
end_demo() {
    local i
    xdotool key ctrl+q
    for i in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the demo did not end on Ctrl+Q"
    wait "$pid" || fail "the demo failed"
    pid=""
}
