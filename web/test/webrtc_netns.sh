#!/usr/bin/env bash
# Two headless Chromium pages link to each other over WebRTC and play a
# match against each other (webrtc_netns.mjs) inside a network namespace of
# this test's own:
# WebRTC finds no candidates on the loopback interface alone, so the
# namespace has a veth pair with 10.252.0.1/24 and 10.252.0.2/24 (both ends
# in it) beside lo, and the namespace's default route on bk-a: a page without
# camera permission offers only the address of its default route, which
# Chromium finds by asking for the route to a public address (no packet goes
# out; nothing leads out of the namespace anyway). The page and the
# signalling service (web/serve.sh) are served on 127.0.0.1 in there.
#
#   web/test/webrtc_netns.sh [SITE]     (default build-web/site)
#
# SERVE="COMMAND" starts the servers with that command instead of serve.sh
# (the installed server's, say); it must serve SITE on port 8000 and the
# signalling service on 8001 of 127.0.0.1. NETNS_PREFIX names the namespace
# (default bk: bk-webrtc-PID).
#
# As root the namespace is made with "ip netns" (and removed at the end);
# otherwise in a user namespace with "unshare -rn" where the system allows.
# Exits 0 when the test passed, 1 when it failed, 77 when no namespace can
# be made. Every step has its time limit.
set -uo pipefail
cd "$(dirname "$0")/../.."
site=${1:-build-web/site}
port=8000

# Inside the namespace: the links, the servers, the browser.
if [ "${1:-}" = "--inside" ]; then
    site=$2
    servers=
    node_pid=
    stop() {
        trap - EXIT INT TERM
        [ -n "$node_pid" ] && kill "$node_pid" 2>/dev/null
        [ -n "$servers" ] && kill "$servers" 2>/dev/null
        wait 2>/dev/null
    }
    trap stop EXIT
    trap 'exit 1' INT TERM
    ip link set lo up &&
        ip link add bk-a type veth peer name bk-b &&
        ip addr add 10.252.0.1/24 dev bk-a &&
        ip addr add 10.252.0.2/24 dev bk-b &&
        ip link set bk-a up && ip link set bk-b up &&
        ip route add default dev bk-a || {
        echo "error: could not set up the namespace's links" >&2
        exit 1
    }
    if [ -n "${SERVE:-}" ]; then
        bash -c "$SERVE" &
    else
        SITE=$site bash web/serve.sh "$port" &
    fi
    servers=$!
    for _ in $(seq 100); do
        (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && (exec 3<>/dev/tcp/127.0.0.1/$((port + 1))) 2>/dev/null && break
        sleep 0.1
    done
    (cd web/test && CHROMIUM=$(command -v chromium || command -v chromium-browser) \
        exec timeout -k 5 150 node webrtc_netns.mjs "http://127.0.0.1:$port/") &
    node_pid=$!
    wait "$node_pid"
    status=$?
    node_pid=
    exit "$status"
fi

if [ ! -f "$site/index.html" ] || [ ! -f "$site/net.js" ]; then
    echo "error: no page in $site: run ./web/build.sh first" >&2
    exit 1
fi
site=$(realpath "$site")
self=$(realpath "$0")

if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null; then
    ns=${NETNS_PREFIX:-bk}-webrtc-$$
    if ! ip netns add "$ns" 2>/dev/null; then
        echo "skipped: cannot make a network namespace"
        exit 77
    fi
    cleanup() {
        # Whatever of ours still runs in the namespace, then the namespace.
        local pids
        pids=$(ip netns pids "$ns" 2>/dev/null)
        [ -n "$pids" ] && kill -9 $pids 2>/dev/null
        ip netns del "$ns" 2>/dev/null
    }
    trap cleanup EXIT
    trap 'exit 1' INT TERM
    timeout -k 5 180 ip netns exec "$ns" bash "$self" --inside "$site"
    exit $?
fi

if command -v unshare >/dev/null && unshare -rn true 2>/dev/null; then
    timeout -k 5 180 unshare -rn bash "$self" --inside "$site"
    exit $?
fi
echo "skipped: cannot make a network namespace (needs root, or unprivileged user namespaces)"
exit 77
