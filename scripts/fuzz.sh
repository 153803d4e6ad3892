#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz/, then runs each one for a while from its seed corpus:
#   scripts/fuzz.sh [seconds per target, default 30] [extra cmake options...]
# New inputs a run finds go to a scratch directory, never into the tree; an input that fails is
# kept as build-fuzz/findings/<target>-crash-<hash> (run the target on that file to repeat it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-30}
shift || true

bash scripts/build.sh build-fuzz -DQM_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "$@"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
findings="$root/build-fuzz/findings"
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=()
open=() # targets that met only a fault listed as open
for fuzzer in "$root"/build-fuzz/fuzz/*Fuzzer; do
    name=$(basename "$fuzzer")
    options=(-max_total_time="$seconds" -timeout=25 -max_len=4096 -print_final_stats=1
             -artifact_prefix="$findings/$name-")
    case "$name" in
    Markdown*) options+=(-dict="$root/fuzz/markdown.dict") ;;
    esac
    mkdir -p "$scratch/$name"
    # Every seed, among them the inputs of faults already fixed, must pass as it stands.
    echo "== $name: seed corpus"
    if ! "$fuzzer" -runs=0 -timeout=25 "$root/fuzz/corpus/$name" >"$scratch/$name.seeds.log" 2>&1; then
        tail -n 60 "$scratch/$name.seeds.log"
        failed+=("$name")
        continue
    fi
    echo "== $name for ${seconds}s"
    if ! "$fuzzer" "${options[@]}" "$scratch/$name" "$root/fuzz/corpus/$name" \
        >"$scratch/$name.log" 2>&1; then
        tail -n 60 "$scratch/$name.log"
        if grep -qxFf "$root/fuzz/open-faults.txt" "$scratch/$name.log"; then
            echo "$name found an open fault listed in fuzz/open-faults.txt (input kept in $findings)"
            open+=("$name")
        else
            failed+=("$name")
        fi
    else
        grep -E '^stat::(number_of_executed_units|new_units_added)' "$scratch/$name.log" || true
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "Fuzzing found failures in: ${failed[*]} (inputs in $findings)"
    exit 1
fi
if [ ${#open[@]} -ne 0 ]; then
    echo "Fuzzing: no new finding; open faults met again by: ${open[*]}"
    exit 0
fi
echo "Fuzzing: every target ran ${seconds}s without a finding"
