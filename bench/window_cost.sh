#!/usr/bin/env bash
# What the real window costs: a recorded match played in the game's window at
# the default scale under Xvfb with a window manager, its CPU time and memory
# read from /proc; then the pacing benchmarks in a window on the same display
# (the intervals between frames, the waiting alone, the first frame).
# Goals: the match at most 10% of a core and 40 MB resident; the waiting at
# most 2% of a core at 60 fps; the 99th percentile of the intervals under
# 17.5 ms; the first frame within 40 ms.
#
#   bench/window_cost.sh [BUILD_DIR]     (default: build)
#
# GAME overrides the game binary, SECONDS the length of the measurement (5).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
ensure_packages xvfb xdotool openbox
build=${1:-build}
game=${GAME:-$build/brummelikasto}
seconds=${SECONDS_MEASURED:-5}
replay=tests/fixtures/matches/stadium-1.bkr

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids=("$xvfb")
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
export DISPLAY=$display
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=("$!")
sleep 0.5

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
status() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

"$game" --data "$build/data" --replay "$replay" >/dev/null 2>&1 &
pid=$!
pids+=("$pid")
sleep 1.5
tck=$(getconf CLK_TCK)
before=$(ticks "$pid")
sleep "$seconds"
after=$(ticks "$pid")
cpu=$(awk -v t=$((after - before)) -v hz="$tck" -v s="$seconds" 'BEGIN {printf "%.1f", t * 100 / hz / s}')
rss_kb=$(status "$pid" VmRSS)
threads=$(status "$pid" Threads)
kill "$pid" 2>/dev/null || true
echo "match in the window: ${cpu}% of a core, $((rss_kb / 1024)) MB resident, $threads threads"

"$build/bench/benchmarks" --benchmark_filter='(changing|still)Frames/(60|144)' 2>/dev/null |
    awk '/Frames\/(60|144)/ {
        line = $1
        for (i = 2; i <= NF; i++) if ($i ~ /^(cpu_pct|p99_ms|first_frame_ms|fps)=/) line = line " " $i
        print line
    }'
