#!/usr/bin/env bash
# Builds and runs every test: the unit and end-to-end tests, the real-window
# test under Xvfb, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the web page in headless Chromium, and a bounded
# run of each fuzzer.
# FUZZ_SECONDS sets the time per fuzzer (default 20; 0 skips fuzzing).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
ensure_packages cmake g++ make pkg-config libsdl2-dev libtomlplusplus-dev zlib1g-dev libgtest-dev libbenchmark-dev \
    xvfb xauth xdotool openbox x11-utils imagemagick clang libclang-rt-14-dev emscripten chromium nodejs \
    libavcodec-dev libavformat-dev libswscale-dev libavutil-dev ffmpeg
# npm comes with the machine's Node.js; Debian's own npm only where none is.
command -v npm >/dev/null || ensure_packages npm
jobs=$(nproc)
passed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Runs ctest with the given arguments and adds its count of passed tests.
run_ctest() {
    ctest "$@" | tee "$log"
    local n
    n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    passed=$((passed + ${n:-0}))
}

echo "== build and test (release) =="
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
run_ctest --preset default -j "$jobs"

echo "== build and test (address and undefined-behaviour sanitizers) =="
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
run_ctest --preset sanitize -j "$jobs" -LE window

echo "== the web page in headless Chromium =="
./web/build.sh
(cd web/test && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund &&
    timeout 240 node browser_test.mjs ../../build-web/site) | tee "$log"
n=$(sed -n 's/^browser test passed: \([0-9]*\) checks.*/\1/p' "$log" | tail -n 1)
passed=$((passed + ${n:-0}))

fuzz_seconds=${FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" -gt 0 ] && [ -f fuzz/CMakeLists.txt ]; then
    echo "== fuzzers (${fuzz_seconds}s each) =="
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j "$jobs"
    bash fuzz/run-fuzzers.sh build-fuzz "$fuzz_seconds" | tee "$log"
    passed=$((passed + $(grep -c ': passed' "$log" || true)))
fi
echo "All tests passed."
echo "summary: $passed passed, 0 failed"
