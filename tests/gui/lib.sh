# Shared steps of the GUI test drivers; a driver sources it first thing:
#     source "$(dirname "$0")/lib.sh"
# It makes the driver's own temporary directory ($work, removed at the end), a fresh home and
# settings, and gives: fail, start_program, wait_for_window, shot, settle, stop_program.
set -euo pipefail
work=$(mktemp -d)
pid=""
program_log="$work/program.log"
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$program_log" ] && sed 's/^/program: /' "$program_log" >&2
    exit 1
}

# A fresh home and settings for every run; no accessibility bus; GTK's software renderer.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1 GTK_A11Y=none
export GSK_RENDERER=cairo
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
# GTK and fontconfig keep caches for the life of the process; in a sanitizer build they would
# read as leaks of the program.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# start_program <command> <arguments...>: runs it in the background, output in $program_log.
start_program() {
    "$@" >"$program_log" 2>&1 &
    pid=$!
}

# wait_for_window <title pattern>: prints the window id once the window is on screen.
wait_for_window() {
    local wid
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -1) ||
        fail "the window '$1' did not appear"
    [ -n "$wid" ] || fail "the window '$1' did not appear"
    echo "$wid"
}

# shot <name>: a screenshot of the whole screen in $work/<name>.png.
shot() { import -window root "$work/$1.png"; }

# settle <name>: takes screenshots until two in a row agree (the window has stopped changing);
# the last one is $work/<name>.png.
settle() {
    local name=$1 i
    shot "$name"
    for i in $(seq 50); do
        sleep 0.1
        shot "$name-next"
        if [ "$(compare -metric AE "$work/$name.png" "$work/$name-next.png" null: 2>&1 || true)" = 0 ]; then
            rm -f "$work/$name-next.png"
            return 0
        fi
        mv "$work/$name-next.png" "$work/$name.png"
    done
    return 1
}

# differing_pixels <a> <b> [geometry]: how many pixels differ between two screenshots of
# $work, within the crop geometry (WxH+X+Y) when given.
differing_pixels() {
    local a="$work/$1.png" b="$work/$2.png"
    if [ $# -ge 3 ]; then
        convert "$a" -crop "$3" +repage "$work/crop-a.png"
        convert "$b" -crop "$3" +repage "$work/crop-b.png"
        a="$work/crop-a.png" b="$work/crop-b.png"
    fi
    local diff
    diff=$(compare -metric AE "$a" "$b" null: 2>&1 || true)
    echo "${diff%% *}"
}

# stop_program <window id>: Ctrl+Q to the window; fails unless the program ends with status 0.
stop_program() {
    xdotool windowfocus --sync "$1" || true
    xdotool key ctrl+q
    local i
    for i in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
    local status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" = 0 ] || fail "the program ended with status $status"
}

# keep_screenshots <names...>: copies them to $QM_GUI_SCREENSHOT_DIR when that is set.
keep_screenshots() {
    if [ -n "${QM_GUI_SCREENSHOT_DIR:-}" ]; then
        local name
        for name in "$@"; do
            cp "$work/$name.png" "$QM_GUI_SCREENSHOT_DIR/"
        done
    fi
}
