#!/usr/bin/env bash
# What a run of the game pays before it does anything: the shared libraries
# it maps, the time of `--version`, and the time of a headless five-minute
# match (a fixture's replay played through). The same figures follow with
# FFmpeg's libraries loaded into the game as the video export's program
# loads them (LD_PRELOAD): what every run paid while the game linked them.
# Medians of several runs; prints the ratios. Fails when the game itself
# maps FFmpeg's libraries.
#   bench/startup_cost.sh [build/brummelikasto] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$here/build/brummelikasto}
runs=${2:-40}
data=$(dirname "$game")/data
exporter=$(dirname "$game")/brummelikasto-export
replay=$here/tests/fixtures/matches/stadium-1.bkr

if ldd "$game" | grep -q 'libav\(codec\|format\)'; then
    echo "$game links FFmpeg's libraries" >&2
    exit 1
fi
preload=""
if [ -x "$exporter" ]; then
    preload=$(ldd "$exporter" | awk '/libav(codec|format|util)|libsw/ {print $3}' | paste -sd:)
fi

python3 - "$game" "$data" "$replay" "$runs" "$preload" <<'PY'
import os, statistics, subprocess, sys, time
game, data, replay, runs, preload = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]

def libraries(env):
    # The shared objects the dynamic loader maps for the process.
    out = subprocess.run(["ldd", game], env=env, capture_output=True, text=True).stdout
    return sum(1 for line in out.splitlines() if "=>" in line or line.strip().startswith("/"))

def median_ms(args, env, n):
    times = []
    for _ in range(n):
        start = time.perf_counter()
        subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)

def figures(env):
    return (libraries(env), median_ms([game, "--version"], env, runs),
            median_ms([game, "--headless", "--data", data, "--replay", replay], env, max(5, runs // 4)))

plain = figures(dict(os.environ))
print(f"the game:                {plain[0]:4d} libraries, --version {plain[1]:6.1f} ms, "
      f"headless five-minute match {plain[2]:6.1f} ms")
if preload:
    loaded = figures(dict(os.environ, LD_PRELOAD=preload))
    print(f"with FFmpeg loaded:      {loaded[0]:4d} libraries, --version {loaded[1]:6.1f} ms, "
          f"headless five-minute match {loaded[2]:6.1f} ms")
    print(f"FFmpeg loaded costs {loaded[1] / plain[1]:.2f} x on --version, {loaded[2] / plain[2]:.2f} x on the match")
PY
