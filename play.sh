#!/usr/bin/env bash
# Builds the game and starts it. Extra arguments go to the game (see --help).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
# Only what the game needs: the tests and benchmarks are left out of the
# build when their libraries are missing.
ensure_packages cmake g++ make pkg-config libenet-dev libsdl2-dev libtomlplusplus-dev zlib1g-dev
cmake --preset default >/dev/null
cmake --build --preset default --target brummelikasto -j "$(nproc)"
exec ./build/brummelikasto "$@"
