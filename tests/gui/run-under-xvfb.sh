#!/usr/bin/env bash
# Runs a GUI test driver in a fresh virtual X server (and a private session bus when dbus is
# installed): run-under-xvfb.sh <driver> <arguments...>
set -euo pipefail
bus=()
if command -v dbus-run-session >/dev/null; then
    bus=(dbus-run-session --)
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "${bus[@]}" bash "$@"
