#!/usr/bin/env bash
# Runs a GUI test driver in a fresh virtual X server (and a private session bus when dbus is
# installed): run-under-xvfb.sh <driver> <arguments...>
set -euo pipefail
bus=()
if command -v dbus-run-session >/dev/null; then
    bus=(dbus-run-session --)
fi
# xvfb-run -a takes the first display number without a lock file, which two runs started at the
# same moment (ctest -j) can both take: the second server then fails, and its test talks to the
# first one's, which goes away with that test. Starting the search at a number of its own keeps
# parallel runs apart.
exec xvfb-run -a -n $((100 + $$ % 30000)) -s "-screen 0 1280x1024x24" "${bus[@]}" bash "$@"
