#!/usr/bin/env bash
# Installs what is needed, builds and starts Quillmere with the files given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh build
if [ -x build/app/Quillmere ]; then
    exec build/app/Quillmere "$@"
fi
echo "Quillmere has no program to run yet: the libraries are built and tested (scripts/test.sh)."
