#!/usr/bin/env bash
# Installs what is needed, builds, checks formatting and runs every test, first in a plain build,
# then with AddressSanitizer and UndefinedBehaviorSanitizer; then runs each fuzz target for 30 s.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

bash scripts/check-format.sh

bash scripts/build.sh build
(cd build && ctest --output-on-failure -j "$(nproc)")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
bash scripts/build.sh build-asan -DQM_SANITIZE=ON -DQM_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ctest --output-on-failure -j "$(nproc)")

bash scripts/fuzz.sh 30
