#!/usr/bin/env bash
# Builds the browser page into build-web/site/ (index.html, touch.js,
# brummelikasto.js, brummelikasto.wasm, brummelikasto.data, the manifest, the
# icons and the service worker sw.js), ready for any static web server.
# A native build draws the artwork and the icons first; emscripten then
# builds the game and packages that artwork with it.
# WEB_NATIVE_BUILD names a native build of this tree whose artwork is drawn
# already (its targets game_data and web_icons; test.sh gives its release
# build, which goes on building beside this); otherwise the artwork is drawn
# in NATIVE_BUILD (default build-web-native), a small build of its own.
# WEB_BUILD names the page's build folder (the page is then in
# WEB_BUILD/site), JOBS the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
ensure_packages cmake g++ make pkg-config libenet-dev zlib1g-dev emscripten libtomlplusplus-dev
jobs=${JOBS:-$(nproc)}
native=${WEB_NATIVE_BUILD:-${NATIVE_BUILD:-build-web-native}}
web=${WEB_BUILD:-build-web}
# Debian's emscripten finds its JavaScript modules through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

if [ -z "${WEB_NATIVE_BUILD:-}" ]; then
    echo "== artwork (native build) =="
    cmake -S . -B "$native" -DBRUMMELIKASTO_TESTS=OFF -DBRUMMELIKASTO_BENCH=OFF >/dev/null
    cmake --build "$native" --target game_data web_icons -j "$jobs"
fi

echo "== the page (emscripten build) =="
emcmake cmake -S . -B "$web" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DBRUMMELIKASTO_WEB_DATA="$(realpath "$native")/data" -DBRUMMELIKASTO_WEB_ICONS="$(realpath "$native")/icons" >/dev/null
cmake --build "$web" --target brummelikasto -j "$jobs"

total=0
for file in "$web"/site/*; do total=$((total + $(stat -c %s "$file"))); done
echo "The page is in $web/site/ ($total bytes); ./web/serve.sh serves it."
