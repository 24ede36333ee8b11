#!/usr/bin/env bash
# How soon the game's window shows its first picture (the logo), from the
# moment its process starts: ten starts of the game on a display of the
# script's own under Xvfb (no window manager, so nothing else draws there),
# each polled by bench/first_picture/first_picture.cpp until a pixel that is
# not black shows. Prints each run and the medians (window_ms: the window is
# mapped; picture_ms: the first picture is on the display).
# Goal: picture_ms at most 60.
#
#   bench/first_picture.sh [BUILD_DIR] [DISPLAY]    (default: build, a free display)
#
# RUNS sets the number of starts (10); GAME overrides the game binary.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh
ensure_packages xvfb x11-utils
build=${1:-build}
game=${GAME:-$build/brummelikasto}
runs=${RUNS:-10}
. scripts/xvfb.sh
start_xvfb 1280x1024 "${2:-}" || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/brummelikasto-first-picture-XXXXXX")
trap 'stop_xvfb; rm -rf "$work"' EXIT
# Settings of its own, so that none of the user's (a scale, full screen) counts.
tool=$(realpath "$build/bench/first_picture")
game=$(realpath "$game")
data=$(realpath "$build/data")
(cd "$work" && "$tool" "$runs" "$game" --data "$data" --config "$work/settings.toml" --scale 3)
