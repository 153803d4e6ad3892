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
# The leak checker's own tracer now and then dies on the way out of a test that passed
# ("Tracer caught signal 11": a fault of the sanitizer runtime with this C library, not of the
# program under test). Failed tests are run again, leak checks and all, up to five times, and only
# while every failure is that one; any other failure stands at once.
bash scripts/ctest-sanitized.sh build-asan

bash scripts/fuzz.sh 30
