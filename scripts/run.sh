#!/usr/bin/env bash
# Installs what is needed, builds and starts Quillmere: on the files given, or else on a copy of
# the welcome document (kept in the user's data folder, so edits never touch this tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh build
if [ $# -eq 0 ]; then
    data="${XDG_DATA_HOME:-$HOME/.local/share}/quillmere"
    mkdir -p "$data"
    [ -f "$data/Welcome.md" ] || cp app/data/Welcome.md "$data/Welcome.md"
    set -- "$data/Welcome.md"
fi
if [ ! -x build/app/quillmere ]; then
    echo "The Quillmere program was not built (see the messages above)." >&2
    exit 1
fi
exec build/app/quillmere "$@"
