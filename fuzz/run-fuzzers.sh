#!/usr/bin/env bash
# Runs every fuzzer for SECONDS in parallel, each on a copy of its seed
# corpus in a temporary folder. Fails if any fuzzer finds a fault.
# Usage: fuzz/run-fuzzers.sh BUILD_DIR SECONDS
set -uo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd) || exit 2
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
targets="fuzz_pcx fuzz_boo fuzz_font fuzz_replay fuzz_settings fuzz_net fuzz_link"

work=$(mktemp -d "${TMPDIR:-/tmp}/brummelikasto-fuzz.XXXXXX")
declare -A pids
for target in $targets; do
    binary="$build_dir/fuzz/$target"
    if [ ! -x "$binary" ]; then
        echo "$target: $binary not built" >&2
        rm -rf "$work"
        exit 1
    fi
    mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
    if [ -d "$here/corpus/$target" ]; then cp -R "$here/corpus/$target/." "$work/$target/corpus/"; fi
    # The data folder is empty: nothing in a fuzzer reads files by name.
    (cd "$work/$target" && exec "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$work/$target/artifacts/" corpus) >"$work/$target/log" 2>&1 &
    pids[$target]=$!
done

failed=0
for target in $targets; do
    if wait "${pids[$target]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target/log" | grep -o '[0-9]*$')
        echo "$target: passed (${runs:-?} runs in ${seconds}s)"
    else
        failed=1
        echo "$target: FAILED; last lines of its log:" >&2
        tail -n 40 "$work/$target/log" >&2
        echo "$target: artifacts kept in $work/$target/artifacts" >&2
    fi
done
if [ "$failed" -eq 0 ]; then rm -rf "$work"; fi
exit "$failed"
