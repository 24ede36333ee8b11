#!/usr/bin/env bash
# Runs the rules benchmarks once and prints each against a memcpy of the
# match world's size, and the online session's eight-frame rollback
# (bench/net_rollback_bench.cpp) against one frame of the rules.
#   bench/rules_ratios.sh [build/bench/benchmarks]
set -euo pipefail
bin=${1:-build/bench/benchmarks}
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bin" --benchmark_filter='MemcpyWorld|RulesFrame|WorldSaveAndRestore|RollbackEightFrames' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json >"$json"
python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
base = runs["BM_MemcpyWorld"]
for name, ns in runs.items():
    print(f"{name:28s} {ns:9.1f} ns  {ns / base:6.1f} x memcpy of the world")
if "BM_NetRollbackEightFrames" in runs:
    ns = runs["BM_NetRollbackEightFrames"]
    print(f"the session's 8-frame rollback (8 frames again, 1 new): {ns / runs['BM_RulesFrame']:.1f} x one rules frame")
PY
