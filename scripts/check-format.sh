#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it. Vendored code under
# third_party/ keeps its upstream formatting.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.hpp' '*.h' ':!third_party')
[ ${#files[@]} -eq 0 ] && exit 0
clang-format --dry-run --Werror "${files[@]}"
echo "Formatting: ${#files[@]} files clean"
