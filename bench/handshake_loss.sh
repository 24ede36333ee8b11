#!/usr/bin/env bash
# How often the native link fails to connect through a lossy relay: N
# handshakes on loopback, each a fresh host, relay and joiner (tools/
# link_probe through tools/netfault), each side sending one reliable message
# once the link is open, so that a half-open link (the joiner thinks it is
# connected, the host does not) counts as a failure too. Four at a time.
#
#   bench/handshake_loss.sh [BUILD_DIR] [COUNT] [LOSS_PCT] [FIRST_PORT]
#
# Prints the failures and their reasons; exits 1 when more than one in 200
# failed.
set -u
build=${1:-build}
count=${2:-400}
loss=${3:-30}
first=${4:-31000}
probe=$build/tools/link_probe
relay=$build/tools/netfault
[ -x "$probe" ] && [ -x "$relay" ] || { echo "build link_probe and netfault first ($build)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

one() {  # trial slot
    local trial=$1 slot=$2
    local host_port=$((first + 2 * slot)) relay_port=$((first + 2 * slot + 1))
    "$relay" --listen 127.0.0.1:$relay_port --to 127.0.0.1:$host_port --loss "$loss" --delay 20 --jitter 10 \
        --seed $((trial + 1)) --seconds 40 >/dev/null 2>&1 &
    local relay_pid=$!
    "$probe" host $host_port --messages 1 --frames 0 --seconds 35 >"$work/host.$trial" 2>&1 &
    local host_pid=$!
    sleep 0.05
    "$probe" join 127.0.0.1:$relay_port --messages 1 --frames 0 --seconds 35 >"$work/join.$trial" 2>&1
    wait $host_pid
    kill $relay_pid 2>/dev/null
    wait $relay_pid 2>/dev/null
    # Each side had the other's message: the link was open both ways (what
    # the probes do after that is not the handshake's).
    if ! grep -q 'messages 1/1 in order' "$work/join.$trial" || ! grep -q 'messages 1/1 in order' "$work/host.$trial"; then
        echo "trial $trial failed: $(grep -h -v passed "$work/join.$trial" "$work/host.$trial" | tr '\n' ' ')" >"$work/fail.$trial"
    fi
}

start=$(date +%s)
trial=0
while [ $trial -lt "$count" ]; do
    for slot in 0 1 2 3; do
        [ $trial -lt "$count" ] || break
        one $trial $slot &
        trial=$((trial + 1))
    done
    wait
done
failed=$(ls "$work" | grep -c '^fail\.' || true)
cat "$work"/fail.* 2>/dev/null
echo "handshakes at $loss % loss each way: $failed of $count failed ($(( $(date +%s) - start )) s)"
[ $((failed * 200)) -le "$count" ]
