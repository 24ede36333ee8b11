#!/usr/bin/env bash
# Builds the Debian packages from this checkout into build-deb/:
#   brummelikasto_VERSION_ARCH.deb       the game
#   brummelikasto-server_VERSION_all.deb the page with its server
# with Debian's own tools (dpkg-buildpackage, debhelper) on a clean copy of
# the checkout's files (build-deb/src/), so no earlier build is packaged.
# JOBS sets the parallel jobs (default: every core). WEB_SITE names the page
# web/build.sh built from this same checkout (test.sh gives the one its
# browser tests play): the server's package takes it instead of building the
# page a second time.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
ensure_packages dpkg-dev debhelper cmake g++ make pkg-config libsdl2-dev libenet-dev libtomlplusplus-dev \
    zlib1g-dev libavcodec-dev libavformat-dev libavutil-dev emscripten nodejs
jobs=${JOBS:-$(nproc)}
version=$(dpkg-parsechangelog -S Version)
cmake_version=$(sed -n 's/^project(brummelikasto VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ "$version" != "$cmake_version" ]; then
    echo "error: debian/changelog gives version $version, CMakeLists.txt $cmake_version" >&2
    exit 1
fi

out=build-deb
src=$out/src/brummelikasto-$version
rm -rf "$out"
mkdir -p "$src"
# The checkout's files as they are now (changes not yet committed too),
# without build folders or anything git ignores.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf - | tar -xf - -C "$src"
else
    tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$src"
fi

site=
if [ -n "${WEB_SITE:-}" ]; then
    site=$(realpath "$WEB_SITE")
    for file in index.html brummelikasto.js brummelikasto.wasm.gz brummelikasto.data; do
        [ -f "$site/$file" ] || { echo "error: $WEB_SITE has no $file: build the page with web/build.sh" >&2; exit 1; }
    done
fi

(cd "$src" && BRUMMELIKASTO_WEB_SITE=$site dpkg-buildpackage -b --no-sign -J"$jobs") >"$out/build.log" 2>&1 || {
    tail -n 40 "$out/build.log" >&2
    echo "error: the package build failed (whole log: $out/build.log)" >&2
    exit 1
}
mv "$out"/src/*.deb "$out"/src/*.changes "$out"/src/*.buildinfo "$out"/
rm -rf "$out/src"
ls -l "$out"/*.deb
