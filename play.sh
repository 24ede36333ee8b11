#!/usr/bin/env bash
# Builds the game and starts it. Extra arguments go to the game (see --help).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
. scripts/configure.sh
# Only what the game needs: the tests and benchmarks are left out of the
# build when their libraries are missing.
ensure_packages cmake ninja-build g++ make pkg-config libenet-dev libsdl2-dev libtomlplusplus-dev zlib1g-dev
# A quiet build: its output shows only when it fails.
log=$(mktemp "${TMPDIR:-/tmp}/brummelikasto-build-XXXXXX")
if ! { configure_preset default && cmake --build --preset default --target brummelikasto -j "$(nproc)"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "play.sh: the build failed (above)" >&2
    exit 1
fi
rm -f "$log"
exec ./build/brummelikasto "$@"
