#!/usr/bin/env bash
# The computer's slowest decision in every pairing of a level with another
# level or a model of a person, in thread CPU time, with the most frames a
# computer side simulated in one decision (machine-independent, bounded by
# its budget) and any plans the budget left unweighed. The aim: VAIKEA at
# most 100 us. Prints each pairing's row of slowest times (both sides, as
# player 1, as player 2).
#   bench/decision_time.sh [MATCHES per side, 200] [build/tools/tournament]
# Run it pinned where it should be measured, e.g. taskset -c 2-14; it uses
# at most 6 threads.
set -euo pipefail
matches=${1:-200}
bin=${2:-build/tools/tournament}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
pairings=()
for level in vaikea sopiva normaali helppo; do
    for other in casual good idle; do pairings+=("$level-$other"); done
done
pairings+=(vaikea-sopiva vaikea-normaali vaikea-helppo sopiva-normaali sopiva-helppo normaali-helppo)
"$bin" --matches "$matches" --threads 6 --slow-log 100 "${pairings[@]}" 2>"$log" |
    awk -F'|' 'NR > 2 { gsub(/ +$/, "", $2); printf "%-24s %s\n", $2, $11 }' |
    paste -d' ' - - - | awk '{ printf "%-20s slowest %s %s, as player 1 %s %s, as player 2 %s %s\n", $1 " - " $3, $4, $5, $9, $10, $14, $15 }'
grep '^work:' "$log"
if grep -q '^slow:' "$log"; then
    echo "decisions of 100 us or more:"
    grep '^slow:' "$log"
fi
