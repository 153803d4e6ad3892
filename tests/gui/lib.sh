# What every GUI test driver needs; a driver sources it first thing:
#   source "$(dirname "$0")/lib.sh"
# It gives the driver:
#   $work            a fresh temporary folder, removed (with the program ended) when the driver exits
#   fail MESSAGE     reports the failure with the program's output and exits
#   start_program CMD...   starts the program, its output going to $work/program.log; its id is $pid
#   wait_for_window TITLE-REGEX   waits for a visible window of that name and sets $wid
#   shot NAME        a screenshot of the whole screen into $work/NAME.png
#   settle NAME      screenshots until two in a row agree (the window stopped changing)
#   wait_for_change BASE NAME [WxH+X+Y]   screenshots NAME until it differs from BASE (in a
#                    crop); false when it never does
#   wait_for_exit    waits for the program to end by itself and checks that it ended well
#   stop_program     Ctrl+Q to the window $wid, then as wait_for_exit
#   differing_pixels A B [WxH+X+Y]   how many pixels differ between two screenshots (in a crop)
#   keep_screenshot NAME...   copies screenshots to $QM_GUI_SCREENSHOT_DIR when it is set
#   app_shot NAME    shot NAME, then keep_screenshot NAME
#   app_environment  the program's data folder in $work, its test state file $work/state, UTF-8
#   await_state REGEX   waits until the program's test state file ($work/state, which the driver
#                    names in QM_TEST_STATE_FILE) has a line matching the pattern (grep -E)
#   other_windows EXCLUDE-REGEX   the names of the visible windows that do not match the pattern
#   await_window EXCLUDE-REGEX REGEX   waits until another window whose name matches shows
# On a failure the state file, when there is one, and a screenshot "failure" are shown too.
# Every step has a timeout, so a hung program fails the test instead of the run.
set -euo pipefail

gui_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
program_log="$work/program.log"
pid=""
wid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    if [ -f "$program_log" ]; then
        sed 's/^/program: /' "$program_log" >&2
    fi
    if [ -f "$work/state" ]; then
        sed 's/^/state: /' "$work/state" >&2
    fi
    shot failure && keep_screenshot failure || true
    # A driver may say more about the failure in a function of its own.
    if declare -F on_failure >/dev/null; then
        on_failure || true
    fi
    exit 1
}

# A fresh home and settings for every run; no accessibility bus; GTK's software renderer; the
# fonts the headless tests use, so that text measures the same on every machine.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1 GTK_A11Y=none
export GSK_RENDERER=cairo
# The simple input method, so that keys arrive as typed whatever the machine has installed.
export GTK_IM_MODULE=gtk-im-context-simple
export FONTCONFIG_FILE="$gui_lib_dir/../support/fonts.conf"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
# GTK and fontconfig keep caches for the life of the process; in a sanitizer build they would
# read as leaks of this program.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

start_program() {
    "$@" >"$program_log" 2>&1 &
    pid=$!
}

wait_for_window() {
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -1) ||
        fail "the window '$1' did not appear"
    [ -n "$wid" ] || fail "the window '$1' did not appear"
}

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

wait_for_change() {
    local base=$1 name=$2 i
    for i in $(seq 50); do
        shot "$name"
        if [ "$(differing_pixels "$base" "$name" ${3:+"$3"})" != 0 ]; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

wait_for_exit() {
    local i status=0
    for i in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "the program did not end"
    fi
    wait "$pid" || status=$?
    pid=""
    [ "$status" = 0 ] || fail "the program ended with status $status"
}

stop_program() {
    xdotool windowfocus --sync "$wid" || true
    xdotool key ctrl+q
    wait_for_exit
}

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

keep_screenshot() {
    if [ -n "${QM_GUI_SCREENSHOT_DIR:-}" ]; then
        local name
        for name in "$@"; do
            cp "$work/$name.png" "$QM_GUI_SCREENSHOT_DIR/"
        done
    fi
}

app_shot() { shot "$1" && keep_screenshot "$1"; }

# At most 15 s.
await_state() {
    for _ in $(seq 150); do
        if [ -f "$work/state" ] && grep -Eq "$1" "$work/state"; then
            return 0
        fi
        sleep 0.1
    done
    fail "the window never showed: $1"
}

# Windows of questions and messages are windows of their own, named by their heading.
other_windows() {
    xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | grep -Ev "$1" || true
}

# At most 10 s.
await_window() {
    for _ in $(seq 100); do
        other_windows "$1" | grep -Eq "$2" && return 0
        sleep 0.1
    done
    fail "no window matching '$2'; windows: $(other_windows "$1")"
}

# Where the application keeps its data, and the state file it writes for a driver.
app_environment() {
    export XDG_DATA_HOME="$work/data" XDG_DOCUMENTS_DIR="$HOME"
    export QM_TEST_STATE_FILE="$work/state" LANG=C.UTF-8
    mkdir -p "$XDG_DATA_HOME"
}
