#!/usr/bin/env bash
# Types 200 letters at ten a second into the real program under a virtual X server and reports,
# from /proc, the main thread's and the whole process's CPU time per letter, the resident size
# before, at its peak while typing, after the last letter and once the workers are done, and how
# long the workers went on after the last letter:
#   bench/typing-in-app.sh FILE.md [program, default build/app/quillmere]
# The figures are of one run on a shared machine: compare two programs by alternating runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
file=$(realpath "$1")
program=$(realpath "${2:-$root/build/app/quillmere}")
if [ -z "${QM_TYPING_INNER:-}" ]; then
    QM_TYPING_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$file" "$program"
fi
work=$(mktemp -d)
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1 GTK_A11Y=none
export GSK_RENDERER=cairo GTK_IM_MODULE=gtk-im-context-simple
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
cp "$file" "$work/doc.md"
prlimit --as=16000000000 -- "$program" "$work/doc.md" >"$work/log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -rf "$work"' EXIT
wid=$(timeout 60 xdotool search --sync --onlyvisible --name 'doc' | head -1)
tick=$(getconf CLK_TCK)
cpu_main() { awk '{print $14 + $15}' "/proc/$pid/task/$pid/stat"; }
cpu_all() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$pid/status"; }
# Ready: the process used at most 3 ticks in each of four half seconds in a row.
prev=$(cpu_all)
quiet=0
for _ in $(seq 600); do
    sleep 0.5
    now=$(cpu_all)
    if [ $((now - prev)) -le 3 ]; then quiet=$((quiet + 1)); else quiet=0; fi
    prev=$now
    [ $quiet -ge 4 ] && break
done
rss0=$(rss)
m0=$(cpu_main)
a0=$(cpu_all)
(for _ in $(seq 400); do rss; sleep 0.1; done) >"$work/rss" &
sampler=$!
text=$(python3 -c "import random; random.seed(3); print(''.join(random.choice('abcdefghij klmnop') for _ in range(200)))")
xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool type --delay 100 --window "$wid" "$text"
m1=$(cpu_main)
a1=$(cpu_all)
rss1=$(rss)
# The workers' time (all threads but the main one) until it stops growing for 2 s.
start=$(date +%s.%N)
last=$start
prev=$((a1 - m1))
workers0=$prev
for _ in $(seq 120); do
    sleep 0.5
    now=$(($(cpu_all) - $(cpu_main)))
    if [ $((now - prev)) -gt 3 ]; then last=$(date +%s.%N); fi
    prev=$now
    if python3 -c "import sys; sys.exit(0 if $(date +%s.%N) - $last > 2 else 1)"; then break; fi
done
kill $sampler 2>/dev/null || true
rss2=$(rss)
peak=$(sort -n "$work/rss" | tail -1)
python3 - <<P
tick = $tick
print("main thread ms/letter  %.1f" % (($m1 - $m0) / tick * 1000 / 200))
print("process ms/letter      %.1f" % (($a1 - $a0) / tick * 1000 / 200))
print("rss MB: start %.0f, peak typing %.0f, after the last letter %.0f, workers done %.0f"
      % ($rss0 / 1024, $peak / 1024, $rss1 / 1024, $rss2 / 1024))
print("workers after the last letter: %.1f s, %.1f s of CPU" % ($last - $start, ($prev - $workers0) / tick))
P
