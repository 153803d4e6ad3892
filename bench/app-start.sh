#!/usr/bin/env bash
# Times Quillmere's start on a 1 MB file to its first window drawn (edit and read mode) against
# cmark-gfm's parse + HTML of the file plus the host's start with an empty window, and reports
# the program's peak memory at its first frame. Starts a virtual X server (and a session bus),
# so it runs anywhere: bench/app-start.sh [build directory, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
cmake --build "$root/$build" --target AppStartBench quillmere >/dev/null
bus=()
if command -v dbus-run-session >/dev/null; then
    bus=(dbus-run-session --)
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "${bus[@]}" "$root/$build/bench/AppStartBench"
