#!/usr/bin/env bash
# Builds and runs every test: the unit and end-to-end tests, the real-window
# test under Xvfb, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, online matches in real time, the signalling
# service of online play, the web page in headless Chromium (also walked in
# English), two pages linked online in a network namespace, two pages in two
# homes behind NATs, the TLS recipe of the README, the Debian packages (built,
# checked, and as root installed and purged), and a bounded run of each
# fuzzer.
# FUZZ_SECONDS sets the time per fuzzer (default 20; 0 skips fuzzing).
# Prints one line per group of tests, the output of whatever failed in full,
# and closes with "summary: N passed, N failed".
#
# The builds and the groups run side by side, each as soon as the builds it
# needs are done: while one build compiles, the tests that wait in real time
# (online matches, the window, the browser) run beside it. The builds run at
# a lower priority than the tests, so that a test's real-time waits are never
# late for want of a processor. Reports come in the order the groups are
# declared below, each once it is done.
set -uo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
. scripts/configure.sh
ensure_packages cmake ninja-build g++ make pkg-config libenet-dev nftables vde-switch vde-wirefilter libsdl2-dev libtomlplusplus-dev zlib1g-dev libgtest-dev libbenchmark-dev \
    xvfb xauth xdotool openbox x11-utils imagemagick clang libclang-rt-14-dev emscripten chromium nodejs \
    libavcodec-dev libavformat-dev libavutil-dev ffmpeg python3-websockets iproute2 \
    dpkg-dev debhelper lintian desktop-file-utils appstream systemd coturn strace openssl
# npm comes with the machine's Node.js; Debian's own npm only where none is.
command -v npm >/dev/null || ensure_packages npm
jobs=$(nproc)
results=$(mktemp -d "${TMPDIR:-/tmp}/brummelikasto-test-XXXXXX")
trap 'rm -rf "$results"' EXIT
order=()
# Half a second's wait without a process of its own (nothing ever comes
# through the pipe), for the many groups that wait at once.
mkfifo "$results/tick"
tick() { read -rt 0.5 <>"$results/tick" || true; }

# --- Steps and groups ------------------------------------------------------
#
#   step NAME NEEDS COMMAND...    a build or a preparation
#   group NAME NEEDS COMMAND...   a group of tests
#
# Either runs in the background once every step named in NEEDS (a list
# separated by spaces, "" for none) has succeeded, and not at all when one of
# them failed (that step's failure is reported). Names are single words
# (release-build). A step shows nothing when it succeeds; when it fails,
# "NAME: FAILED" (release build: FAILED) and its output, and it counts one
# failure. A group's command prints the group's report (its line, and the
# output of what failed) and gives its counts with "counts PASSED FAILED";
# a group that gives none counts one failure. To add a group, write its
# command as a function and declare it below with what it needs.

launch() {
    local kind=$1 name=$2 needs=$3
    shift 3
    order+=("$name")
    (
        for need in $needs; do
            until [ -f "$results/$need.done" ]; do tick; done
            if [ "$(cat "$results/$need.done")" != ok ]; then
                echo skipped >"$results/$name.done"
                exit 0
            fi
        done
        export GROUP=$name
        started=$SECONDS
        trap 'times_of "$name" "$started"' EXIT
        if [ "$kind" = step ]; then
            if "$@" >"$results/$name.log" 2>&1; then
                echo ok >"$results/$name.done"
                exit 0
            fi
            { echo "${name//-/ }: FAILED"; cat "$results/$name.log"; } >"$results/$name.report"
            echo "0 1" >"$results/$name.counts"
            echo failed >"$results/$name.done"
        else
            "$@" >"$results/$name.report" 2>&1
            [ -f "$results/$name.counts" ] || echo "0 1" >"$results/$name.counts"
            echo ok >"$results/$name.done"
        fi
    ) &
}
# Where the time goes: each step's and group's start and end (seconds from
# the start of the run) and the processor time it took, for TEST_TIMES.
times_of() {
    local cpu
    # times in this process, not in a pipe's: its children are the command's.
    times >"$results/$1.cpu"
    cpu=$(tail -n 1 "$results/$1.cpu" | awk '{ for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } } END { printf "%.0f", s }')
    echo "$1 $2 $SECONDS $cpu" >"$results/$1.time"
}
step() { launch step "$@"; }
group() { launch group "$@"; }

# The counts of the group that runs.
counts() { echo "$1 $2" >"$results/$GROUP.counts"; }

# Builds yield the processors to the tests: each runs at niceness 5 (any
# lower, and the test that waits on it starts late: the packages' test waits
# in real time for most of its minute and a half, and the fuzzers' minute
# fills the processors).
build() {
    nice -n 5 "$@"
}

# On CI (a fresh clone, with nothing to debug afterwards) the builds carry
# only what a report needs: the release build no debug information, the
# sanitizer build (with the fuzzers) only line tables, so that their reports
# still name each frame's file and line. The code is the same, with less to
# compile.
configure() {
    local preset=$1 flags=()
    if [ "${CI:-}" = true ]; then
        case $preset in
            default) flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG") ;;
            sanitize) flags=(-DCMAKE_CXX_FLAGS_DEBUG="-g1") ;;
        esac
    fi
    configure_preset "$preset" "${flags[@]}"
}

# configure_and_build PRESET [cmake --build options]
configure_and_build() {
    local preset=$1
    shift
    configure "$preset" && build cmake --build --preset "$preset" -j "$jobs" "$@"
}

# Runs ctest with the given arguments: one line with its counts, and on a
# failure ctest's report without the lines of the tests that passed.
run_ctest() {
    local title=$1 log="$results/$GROUP.ctest" start=$SECONDS
    shift
    ctest --output-on-failure "$@" >"$log" 2>&1
    local status=$?
    local found ok bad
    found=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$log" | tail -n 1)
    if [ -n "$found" ]; then
        bad=${found% *}
        ok=$((${found#* } - bad))
    else
        ok=0
        bad=1
    fi
    [ "$status" -ne 0 ] && [ "$bad" -eq 0 ] && bad=1
    counts "$ok" "$bad"
    echo "$title: $ok passed, $bad failed ($((SECONDS - start))s)"
    if [ "$bad" -ne 0 ]; then
        sed -E -e '/^ *Start +[0-9]+: /d' -e '/Test +#[0-9]+: .* Passed /d' \
            -e '/Test +#[0-9]+: / s/ *\.{3,} */ /' "$log"
    fi
}

# The signalling service of online play, with Debian's Python and websockets:
# unittest's "Ran N tests" and, on a failure, "FAILED (failures=N, errors=N)".
signalling_tests() {
    local log="$results/$GROUP.run" start=$SECONDS status ran sum bad ok
    /usr/bin/python3 web/test/signalling_test.py >"$log" 2>&1
    status=$?
    ran=$(sed -n 's/^Ran \([0-9]*\) tests\{0,1\} in.*/\1/p' "$log")
    sum=$(sed -n 's/^FAILED (\(.*\))$/\1/p' "$log" | grep -o '[0-9]\+' | paste -sd+)
    bad=$((${sum:-0}))
    [ "$status" -ne 0 ] && [ "$bad" -eq 0 ] && bad=1
    ok=$((${ran:-0} > bad ? ${ran:-0} - bad : 0))
    counts "$ok" "$bad"
    echo "signalling service: $ok passed, $bad failed ($((SECONDS - start))s)"
    [ "$bad" -ne 0 ] && cat "$log"
}

# A script that ends with "PATTERN N checks": N passed, or one failure with
# its output; exit code 77 with SKIPPABLE set is a skip (the last line says
# why).
checks_script() {
    local title=$1 pattern=$2 skippable=$3 log="$results/$GROUP.run" start=$SECONDS status n
    shift 3
    "$@" >"$log" 2>&1
    status=$?
    n=$(sed -n "s/^$pattern: \([0-9]*\) checks.*/\1/p" "$log" | tail -n 1)
    if [ "$status" -eq 0 ] && [ -n "$n" ]; then
        counts "$n" 0
        echo "$title: $n checks passed ($((SECONDS - start))s)"
    elif [ "$status" -eq 77 ] && [ -n "$skippable" ]; then
        counts 0 0
        echo "$title: skipped: $(tail -n 1 "$log")"
    else
        counts 0 1
        echo "$title: FAILED"
        cat "$log"
    fi
}

browser_tests() {
    checks_script "web page in headless Chromium" "browser test passed" "" \
        bash -c 'cd web/test && timeout 240 node browser_test.mjs ../../build-web/site'
}

# The page in English, every screen walked by a player who reads no Finnish.
english_tests() {
    checks_script "web page in English" "english test passed" "" \
        bash -c 'cd web/test && timeout 240 node english_test.mjs ../../build-web/site'
}

# In network namespaces of the tests' own (one after the other: they make
# hosts of the same names): two pages linked over WebRTC, two homes behind
# NATs meeting through the page's server (STUN, TURN), and the TLS recipe of
# the README; 77: no namespace can be made here, which is no failure.
webrtc_tests() {
    checks_script "online link of two pages (WebRTC, network namespace)" "webrtc test passed" yes \
        timeout 240 bash web/test/webrtc_netns.sh build-web/site
}
two_homes_tests() {
    checks_script "two homes behind NATs (STUN and TURN)" "two homes test passed" yes \
        timeout 300 bash web/test/two_homes.sh build-web/site
}
tls_tests() {
    checks_script "the TLS recipe (nginx, namespace)" "tls recipe test passed" yes \
        timeout 300 bash web/test/tls_recipe.sh build-web/site
}

# The Debian packages built by ./package.sh: lintian, the menu entry, the
# AppStream metadata and the service's unit checked, and as root installed,
# played, served to two pages and purged (elsewhere that part is skipped).
package_tests() {
    local log="$results/$GROUP.run" start=$SECONDS status n skipped
    timeout 600 bash tests/package/package_test.sh build-deb >"$log" 2>&1
    status=$?
    n=$(sed -n 's/^package test passed: \([0-9]*\) checks.*/\1/p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ] && [ -n "$n" ]; then
        counts "$n" 0
        skipped=$(sed -n 's/^skipped: //p' "$log")
        echo "Debian packages: $n checks passed${skipped:+, skipped: $skipped} ($((SECONDS - start))s)"
    else
        counts 0 1
        echo "Debian packages: FAILED"
        cat "$log"
    fi
}

fuzzers() {
    local log="$results/$GROUP.run" status ok bad
    bash fuzz/run-fuzzers.sh build-sanitize "$fuzz_seconds" >"$log" 2>&1
    status=$?
    ok=$(grep -c ': passed' "$log")
    bad=$(grep -c ': FAILED' "$log")
    [ "$status" -ne 0 ] && [ "$bad" -eq 0 ] && bad=1
    counts "$ok" "$bad"
    echo "fuzzers (${fuzz_seconds}s each): $ok passed, $bad failed"
    [ "$bad" -ne 0 ] && cat "$log"
}

# --- What runs -------------------------------------------------------------

fuzz_seconds=${FUZZ_SECONDS:-20}

# First the artwork, which the page needs too, then the rest of the release
# build (one build in a folder at a time).
step artwork "" configure_and_build default --target game_data web_icons
step release-build artwork build cmake --build --preset default -j "$jobs"
# The online matches and the window wait in real time: side by side, beside
# the builds and the other tests.
group release release-build run_ctest "release" --preset default -j "$jobs" -LE "online|window"
group online release-build run_ctest "online matches in real time, side by side" --preset default -j 16 -L online
group window release-build run_ctest "the window under Xvfb" --preset default -L window

step sanitizer-build "" configure_and_build sanitize
group sanitizers sanitizer-build run_ctest "sanitizers (address, undefined behaviour)" --preset sanitize -j "$jobs" -LE "window|online"

group signalling "" signalling_tests

# The page's artwork is drawn in the release build's folder.
step web-page-build artwork build env WEB_NATIVE_BUILD=build ./web/build.sh
step web-test-packages "" bash -c 'cd web/test && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund'
group browser "web-page-build web-test-packages" browser_tests
group english "web-page-build web-test-packages" english_tests
group webrtc "web-page-build web-test-packages" webrtc_tests
group two-homes "web-page-build webrtc" two_homes_tests
group tls "web-page-build two-homes" tls_tests

# The packages build from a clean copy of the checkout, the server's with the
# page built above (the one the browser tests play); installing them plays
# the page to two pages in a namespace, after the other namespace tests.
step package-build web-page-build build env JOBS="$jobs" WEB_SITE=build-web/site ./package.sh
group packages "package-build tls" package_tests

# The fuzzers are built in the sanitizer build, on the same instrumented game.
if [ "$fuzz_seconds" -gt 0 ]; then
    group fuzzers sanitizer-build fuzzers
fi

# --- Reports, in the order above --------------------------------------------

passed=0
failed=0
for name in "${order[@]}"; do
    until [ -f "$results/$name.done" ]; do tick; done
    [ -f "$results/$name.report" ] && cat "$results/$name.report"
    if [ -f "$results/$name.counts" ]; then
        read -r ok bad <"$results/$name.counts"
        passed=$((passed + ok))
        failed=$((failed + bad))
    fi
done
wait
if [ -n "${TEST_TIMES:-}" ]; then
    { echo "# name start end cpu (seconds)"; for name in "${order[@]}"; do cat "$results/$name.time"; done; } >"$TEST_TIMES"
fi
[ "$failed" -eq 0 ] && echo "All tests passed."
echo "summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
