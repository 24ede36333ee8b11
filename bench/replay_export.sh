#!/usr/bin/env bash
# Measures the two figures of replays: the size of a five-minute match's
# replay file (recorded again from the key script of a fixture match), and
# the time to export that match as a video, against the match's own length.
# Fails when the file is over 4 KB or the export takes as long as the match.
#   bench/replay_export.sh [build/brummelikasto] [OUT.mp4|OUT.webm]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$here/build/brummelikasto}
ending=${2:-.mp4}
ending=.${ending##*.}
data=$(dirname "$game")/data
fixture=$here/tests/fixtures/matches
work=$(mktemp -d "${TMPDIR:-/tmp}/brummelikasto-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$game" --headless --data "$data" --script "$fixture/stadium.keys" --record "$work/records" >/dev/null
replay=$(ls "$work"/records/*.bkr)
size=$(stat -c %s "$replay")
echo "five-minute match: replay of $size bytes (version 1: $(stat -c %s "$fixture/stadium-1.bkr") bytes)"

start=$(date +%s.%N)
"$game" --data "$data" --replay "$replay" --export-video "$work/match$ending" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; exit 1; }
end=$(date +%s.%N)
read -r frames fps < <(ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=nb_read_packets,r_frame_rate -of csv=p=0 "$work/match$ending" |
    awk -F, '{split($1, r, "/"); print $2, r[1] / r[2]}')
python3 - "$start" "$end" "$frames" "$fps" "$(stat -c %s "$work/match$ending")" "$size" <<'PY'
import sys
start, end, frames, fps, video, replay = map(float, sys.argv[1:])
took, length = end - start, frames / fps
print(f"export of the match ({length:.1f} s, {frames:.0f} frames, {video / 1e6:.1f} MB): "
      f"{took:.1f} s, {length / took:.1f} x faster than it plays")
sys.exit(0 if replay <= 4096 and took < length else 1)
PY
