#!/usr/bin/env bash
# Builds and runs every test: the unit and end-to-end tests, the real-window
# test under Xvfb, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the signalling service of online play, the web
# page in headless Chromium, two pages linked online in a network namespace,
# two pages in two homes behind NATs, the TLS recipe of the README, the
# Debian packages (built, checked, and as root installed and purged), and a
# bounded run of each fuzzer.
# FUZZ_SECONDS sets the time per fuzzer (default 20; 0 skips fuzzing).
# Prints one line per group of tests, the output of whatever failed in full,
# and closes with "summary: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
ensure_packages cmake g++ make pkg-config libenet-dev nftables vde-switch vde-wirefilter libsdl2-dev libtomlplusplus-dev zlib1g-dev libgtest-dev libbenchmark-dev \
    xvfb xauth xdotool openbox x11-utils imagemagick clang libclang-rt-14-dev emscripten chromium nodejs \
    libavcodec-dev libavformat-dev libavutil-dev ffmpeg python3-websockets iproute2 \
    dpkg-dev debhelper lintian desktop-file-utils appstream systemd coturn strace openssl
# npm comes with the machine's Node.js; Debian's own npm only where none is.
command -v npm >/dev/null || ensure_packages npm
jobs=$(nproc)
passed=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs a command with its output kept in the log; shows the output only
# when the command fails, and counts that failure.
quietly() {
    local what=$1
    shift
    if "$@" >"$log" 2>&1; then return 0; fi
    echo "$what: FAILED"
    cat "$log"
    failed=$((failed + 1))
    return 1
}

# Runs ctest with the given arguments: one line with its counts, and on a
# failure ctest's report without the lines of the tests that passed.
run_ctest() {
    local group=$1
    shift
    local start=$SECONDS
    ctest --output-on-failure "$@" >"$log" 2>&1
    local status=$?
    local counts ok bad
    counts=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$log" | tail -n 1)
    if [ -n "$counts" ]; then
        bad=${counts% *}
        ok=$((${counts#* } - bad))
    else
        ok=0
        bad=1
    fi
    [ "$status" -ne 0 ] && [ "$bad" -eq 0 ] && bad=1
    passed=$((passed + ok))
    failed=$((failed + bad))
    echo "$group: $ok passed, $bad failed ($((SECONDS - start))s)"
    if [ "$bad" -ne 0 ]; then
        sed -E -e '/^ *Start +[0-9]+: /d' -e '/Test +#[0-9]+: .* Passed /d' \
            -e '/Test +#[0-9]+: / s/ *\.{3,} */ /' "$log"
    fi
}

if quietly "release build" cmake --preset default && quietly "release build" cmake --build --preset default -j "$jobs"; then
    run_ctest "release" --preset default -j "$jobs"
fi

if quietly "sanitizer build" cmake --preset sanitize &&
    quietly "sanitizer build" cmake --build --preset sanitize -j "$jobs"; then
    run_ctest "sanitizers (address, undefined behaviour)" --preset sanitize -j "$jobs" -LE "window|online"
fi

# The signalling service of online play, with Debian's Python and websockets:
# unittest's "Ran N tests" and, on a failure, "FAILED (failures=N, errors=N)".
start=$SECONDS
/usr/bin/python3 web/test/signalling_test.py >"$log" 2>&1
status=$?
ran=$(sed -n 's/^Ran \([0-9]*\) tests\{0,1\} in.*/\1/p' "$log")
sum=$(sed -n 's/^FAILED (\(.*\))$/\1/p' "$log" | grep -o '[0-9]\+' | paste -sd+)
bad=$((${sum:-0}))
[ "$status" -ne 0 ] && [ "$bad" -eq 0 ] && bad=1
ok=$(( ${ran:-0} > bad ? ${ran:-0} - bad : 0 ))
passed=$((passed + ok))
failed=$((failed + bad))
echo "signalling service: $ok passed, $bad failed ($((SECONDS - start))s)"
[ "$bad" -ne 0 ] && cat "$log"

if quietly "web page build" ./web/build.sh &&
    quietly "web test packages" bash -c 'cd web/test && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund'; then
    start=$SECONDS
    if (cd web/test && timeout 240 node browser_test.mjs ../../build-web/site) >"$log" 2>&1; then
        n=$(sed -n 's/^browser test passed: \([0-9]*\) checks.*/\1/p' "$log" | tail -n 1)
        passed=$((passed + ${n:-0}))
        echo "web page in headless Chromium: ${n:-0} checks passed ($((SECONDS - start))s)"
    else
        failed=$((failed + 1))
        echo "web page in headless Chromium: FAILED"
        cat "$log"
    fi

    # The page in English, every screen walked by a player who reads no Finnish.
    start=$SECONDS
    if (cd web/test && timeout 240 node english_test.mjs ../../build-web/site) >"$log" 2>&1; then
        n=$(sed -n 's/^english test passed: \([0-9]*\) checks.*/\1/p' "$log" | tail -n 1)
        passed=$((passed + ${n:-0}))
        echo "web page in English: ${n:-0} checks passed ($((SECONDS - start))s)"
    else
        failed=$((failed + 1))
        echo "web page in English: FAILED"
        cat "$log"
    fi

    # In network namespaces of the tests' own: two pages linked over WebRTC,
    # two homes behind NATs meeting through the page's server (STUN, TURN),
    # and the TLS recipe of the README; 77: no namespace can be made here,
    # which is no failure.
    for online in "webrtc:webrtc_netns.sh:online link of two pages (WebRTC, network namespace)" \
        "two homes:two_homes.sh:two homes behind NATs (STUN and TURN)" \
        "tls recipe:tls_recipe.sh:the TLS recipe (nginx, namespace)"; do
        IFS=: read -r word script what <<<"$online"
        start=$SECONDS
        timeout 300 bash "web/test/$script" build-web/site >"$log" 2>&1
        status=$?
        n=$(sed -n "s/^$word test passed: \([0-9]*\) checks.*/\1/p" "$log" | tail -n 1)
        if [ "$status" -eq 0 ] && [ -n "$n" ]; then
            passed=$((passed + n))
            echo "$what: $n checks passed ($((SECONDS - start))s)"
        elif [ "$status" -eq 77 ]; then
            echo "$what: skipped: $(tail -n 1 "$log")"
        else
            failed=$((failed + 1))
            echo "$what: FAILED"
            cat "$log"
        fi
    done
fi

# The Debian packages built by ./package.sh: lintian, the menu entry, the
# AppStream metadata and the service's unit checked, and as root installed,
# played, served to two pages and purged (elsewhere that part is skipped).
start=$SECONDS
if quietly "Debian packages build" env JOBS="$jobs" ./package.sh; then
    timeout 600 bash tests/package/package_test.sh build-deb >"$log" 2>&1
    status=$?
    n=$(sed -n 's/^package test passed: \([0-9]*\) checks.*/\1/p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ] && [ -n "$n" ]; then
        passed=$((passed + n))
        skipped=$(sed -n 's/^skipped: //p' "$log")
        echo "Debian packages: $n checks passed${skipped:+, skipped: $skipped} ($((SECONDS - start))s)"
    else
        failed=$((failed + 1))
        echo "Debian packages: FAILED"
        cat "$log"
    fi
fi

fuzz_seconds=${FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" -gt 0 ] && [ -f fuzz/CMakeLists.txt ]; then
    if quietly "fuzzer build" cmake --preset fuzz && quietly "fuzzer build" cmake --build --preset fuzz -j "$jobs"; then
        bash fuzz/run-fuzzers.sh build-fuzz "$fuzz_seconds" >"$log" 2>&1
        status=$?
        ok=$(grep -c ': passed' "$log")
        bad=$(grep -c ': FAILED' "$log")
        [ "$status" -ne 0 ] && [ "$bad" -eq 0 ] && bad=1
        passed=$((passed + ok))
        failed=$((failed + bad))
        echo "fuzzers (${fuzz_seconds}s each): $ok passed, $bad failed"
        [ "$bad" -ne 0 ] && cat "$log"
    fi
fi
[ "$failed" -eq 0 ] && echo "All tests passed."
echo "summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
