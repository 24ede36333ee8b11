#!/usr/bin/env bash
# What the real window costs: a match between two computer players in the
# game's window at scale 3 (960 x 720) under Xvfb with a window manager, its
# CPU time over a minute, its memory and threads read from /proc; then the
# pacing benchmarks in a window on the same display (the intervals between
# frames, the waiting alone, the first frame).
# Goals: the match at most 10% of a core and 40 MB resident; the waiting at
# most 1% of a core at 60 fps; the 99th percentile of the intervals under
# 17.5 ms.
#
#   bench/window_cost.sh [BUILD_DIR] [DISPLAY]   (default: build, a free display)
#
# The display is the X server's own choice of a free one (scripts/xvfb.sh),
# or the one given, refused when it is in use. GAME overrides the game
# binary, SECONDS_MEASURED the length of the measurement (60).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
ensure_packages xvfb xdotool openbox x11-utils
build=${1:-build}
game=${GAME:-$build/brummelikasto}
seconds=${SECONDS_MEASURED:-60}

. scripts/xvfb.sh
start_xvfb 1920x1080 "${2:-}" || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/brummelikasto-window-cost-XXXXXX")
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
openbox >/dev/null 2>&1 &
pids+=("$!")
sleep 0.5

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
status() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

# The computer plays both sides; the sound goes to SDL's silent device, which
# pulls the mix as a sound card would.
SDL_AUDIODRIVER=dummy "$game" --data "$build/data" --config "$work/settings.toml" --scale 3 \
    --player1 kone:normaali --player2 kone:vaikea --record "$work/replays" >/dev/null 2>&1 &
pid=$!
pids+=("$pid")
id=
for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name '^Brummelikasto$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.1
done
if [ -z "$id" ]; then
    echo "window_cost: the game's window did not come" >&2
    exit 1
fi
xdotool windowfocus "$id" 2>/dev/null || true
# The logo and the two greetings; then Enter until a match is being recorded:
# ALOITA PELI, the computers take their paddles in the shop (an Enter there
# changes nothing), and the arena.
for key in a space space; do
    sleep 1
    xdotool key "$key"
done
started=
for _ in $(seq 1 40); do
    sleep 1
    if ls "$work/replays/"*.bkr >/dev/null 2>&1; then
        started=yes
        break
    fi
    xdotool key Return
done
if [ -z "$started" ]; then
    echo "window_cost: no match started" >&2
    exit 1
fi
sleep 2
tck=$(getconf CLK_TCK)
before=$(ticks "$pid")
sleep "$seconds"
after=$(ticks "$pid")
cpu=$(awk -v t=$((after - before)) -v hz="$tck" -v s="$seconds" 'BEGIN {printf "%.1f", t * 100 / hz / s}')
rss_kb=$(status "$pid" VmRSS)
threads=$(status "$pid" Threads)
kill "$pid" 2>/dev/null || true
echo "computer against computer in the window (${seconds}s): ${cpu}% of a core, $((rss_kb / 1024)) MB resident, $threads threads"

"$build/bench/benchmarks" --benchmark_filter='(changing|still)Frames/(60|144)' 2>/dev/null |
    awk '/Frames\/(60|144)/ {
        line = $1
        for (i = 2; i <= NF; i++) if ($i ~ /^(cpu_pct|p99_ms|first_frame_ms|fps)=/) line = line " " $i
        print line
    }'
