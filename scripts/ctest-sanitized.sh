#!/usr/bin/env bash
# Runs the tests of a sanitizer build (the directory given), running again the tests whose only
# failure was the leak checker's tracer dying after the test itself passed; see test.sh.
set -euo pipefail
cd "$1"
log=Testing/Temporary/LastTest.log
# Whether every failed test of the last run passed its own checks and died in the tracer.
only_tracer_deaths() {
    [ -s Testing/Temporary/LastTestsFailed.log ] || return 1
    awk '
        /^[0-9]+\/[0-9]+ Testing: / { block = ""; name = $0; next }
        { block = block "\n" $0 }
        /^Test Failed\./ {
            failed++
            if (block ~ /Tracer caught signal/ && block ~ /\[  PASSED  \]/) tracer++
        }
        END { exit !(failed > 0 && failed == tracer) }
    ' "$log"
}
ctest --output-on-failure -j "$(nproc)" && exit 0
for round in 1 2 3 4 5; do
    only_tracer_deaths || exit 1
    echo "Running again the tests whose leak-checker tracer died after they passed (round $round)"
    ctest --rerun-failed --output-on-failure && exit 0
done
exit 1
