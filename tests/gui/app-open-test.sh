#!/usr/bin/env bash
# Starts Quillmere on files it cannot open, in a virtual X server (run-under-xvfb.sh):
#   app-open-test.sh <quillmere binary> [<quillmere-preview binary>]
# For a missing file, a folder, a FIFO, a device (a link to /dev/zero) and a file above the size
# limit (sparse), the program shows why in a message that stays on the screen until it is
# dismissed (it is still there seconds later), and once dismissed the program ends by itself with
# a failure status, no window being left. A FIFO must not be waited on: the message comes while
# no writer ever opens it. The preview, in a window and as a PNG, ends at once on each of them
# with status 1 and the reason on standard error.
# Screenshots go to $QM_GUI_SCREENSHOT_DIR when set.
set -euo pipefail
app=$(realpath "$1")
preview=${2:+$(realpath "$2")}
source "$(dirname "$0")/lib.sh"

export XDG_DATA_HOME="$work/data" LANG=C.UTF-8
mkdir -p "$XDG_DATA_HOME" "$work/folder.md"
mkfifo "$work/pipe.md"
ln -s /dev/zero "$work/zero.md"
truncate -s 300M "$work/huge.md"

# The message's window: the program's only visible window (the message has no title).
wait_for_message() {
    local i
    wid=""
    for i in $(seq 150); do
        wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
        [ -n "$wid" ] && return 0
        kill -0 "$pid" 2>/dev/null || fail "$1: the program ended without a message that stays"
        sleep 0.1
    done
    fail "$1: no message appeared"
}

check_case() {
    local file=$1 status=0 i
    start_program "$app" "$work/$file"
    wait_for_message "$file"
    # Still up, and the program still running, well after it appeared.
    sleep 2
    kill -0 "$pid" 2>/dev/null || fail "$file: the program ended while its message was up"
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 ||
        fail "$file: the message went away by itself"
    shot "open-$file"
    keep_screenshot "open-$file"
    # Dismissed with Return (its only button, OK, is the default).
    xdotool windowfocus --sync "$wid" || true
    xdotool key Return
    for i in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$file: the program did not end once the message was dismissed"
    wait "$pid" || status=$?
    pid=""
    [ "$status" != 0 ] || fail "$file: the program ended with status 0 after failing to open"
    echo "ok: $file (status $status)"
}

for file in missing.md folder.md pipe.md zero.md huge.md; do
    check_case "$file"
done

if [ -n "$preview" ]; then
    for file in folder.md pipe.md zero.md huge.md; do
        for mode in window png; do
            status=0
            args=("$work/$file")
            [ "$mode" = png ] && args=(--png "$work/out.png" "$work/$file")
            timeout 20 "$preview" "${args[@]}" >"$program_log" 2>&1 || status=$?
            [ "$status" = 1 ] || fail "preview ($mode) of $file: status $status, not 1"
            grep -q "quillmere-preview: “$file” is" "$program_log" ||
                fail "preview ($mode) of $file: no reason given"
            [ ! -e "$work/out.png" ] || fail "preview ($mode) of $file: a picture was written"
        done
        echo "ok: preview of $file"
    done
fi
