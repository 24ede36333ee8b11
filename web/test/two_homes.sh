#!/usr/bin/env bash
# Two homes on an internet of this test's own: each home a network namespace
# behind its own router namespace that masquerades it (nftables) onto a
# "public" bridge, and on that bridge a server namespace running
# web/serve.sh with its signalling service and coturn. One headless
# Chromium in each home, with the page's default settings, meets the other
# by room code and plays a match (two_homes.mjs): first with routers that
# keep a socket's port for every destination (the pages go straight, found
# through STUN), then with routers that pick a new port for every
# destination (only TURN can join them). The test reads each page's path
# from its peer connection's statistics. Last, with those routers, pages
# whose settings name only the STUN server: both say there is no path,
# within a second of each other.
#
#   web/test/two_homes.sh [SITE]     (default build-web/site)
#
# NETNS_PREFIX names the namespaces (default oweb: oweb-pub-PID and so on).
# Needs root (ip netns, nftables). Exits 0 when the test passed, 1 when it
# failed, 77 when no namespaces can be made here. Every step has its limit.
#
#   public bridge 198.51.100.0/24: server .1, router A .11, router B .12
#   home A 192.168.1.0/24 behind router A, home B 192.168.2.0/24 behind B
set -uo pipefail
cd "$(dirname "$0")/../.."
site=${1:-build-web/site}
if [ ! -f "$site/index.html" ] || [ ! -f "$site/net.js" ]; then
    echo "error: no page in $site: run ./web/build.sh first" >&2
    exit 1
fi
site=$(realpath "$site")
if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null; then
    echo "skipped: two homes need root for their network namespaces"
    exit 77
fi
. scripts/ensure-packages.sh
ensure_packages nftables coturn python3-websockets

tag=$$
p=${NETNS_PREFIX:-oweb}
pub=$p-pub-$tag srv=$p-srv-$tag ra=$p-ra-$tag rb=$p-rb-$tag ha=$p-ha-$tag hb=$p-hb-$tag
spaces=("$pub" "$srv" "$ra" "$rb" "$ha" "$hb")
work=$(mktemp -d "${TMPDIR:-/tmp}/two-homes.XXXXXX")
cleanup() {
    local ns pids
    for ns in "${spaces[@]}"; do
        pids=$(ip netns pids "$ns" 2>/dev/null)
        [ -n "$pids" ] && kill $pids 2>/dev/null
    done
    sleep 0.3
    for ns in "${spaces[@]}"; do
        pids=$(ip netns pids "$ns" 2>/dev/null)
        [ -n "$pids" ] && kill -9 $pids 2>/dev/null
        ip netns del "$ns" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

inns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }
for ns in "${spaces[@]}"; do
    if ! ip netns add "$ns" 2>/dev/null; then
        echo "skipped: cannot make a network namespace"
        exit 77
    fi
    inns "$ns" ip link set lo up
done

# A veth pair: one end (with its address) in one namespace, the other in another.
pair() {  # NAME_A NS_A ADDR_A NAME_B NS_B [ADDR_B]
    ip link add "$1" netns "$2" type veth peer name "$4" netns "$5" &&
        inns "$2" ip addr add "$3" dev "$1" && inns "$2" ip link set "$1" up &&
        { [ -z "${6:-}" ] || inns "$5" ip addr add "$6" dev "$4"; } && inns "$5" ip link set "$4" up
}
set -e
inns "$pub" ip link add owebbr type bridge
inns "$pub" ip link set owebbr up
pair owebs0 "$srv" 198.51.100.1/24 owebs1 "$pub"
pair owebra0 "$ra" 198.51.100.11/24 owebra1 "$pub"
pair owebrb0 "$rb" 198.51.100.12/24 owebrb1 "$pub"
for port in owebs1 owebra1 owebrb1; do inns "$pub" ip link set "$port" master owebbr; done
pair owebha0 "$ha" 192.168.1.2/24 owebha1 "$ra" 192.168.1.1/24
pair owebhb0 "$hb" 192.168.2.2/24 owebhb1 "$rb" 192.168.2.1/24
inns "$ha" ip route add default via 192.168.1.1
inns "$hb" ip route add default via 192.168.2.1
for r in "$ra" "$rb"; do inns "$r" sysctl -qw net.ipv4.ip_forward=1; done
set +e

# The routers: masquerade out of the home; from outside only answers come in.
# $1: "" keeps a socket's port (where it is free), "random" picks a new one
# for every destination.
routers() {
    local r out
    for r in "$ra" "$rb"; do
        out=$([ "$r" = "$ra" ] && echo owebra0 || echo owebrb0)
        inns "$r" nft -f - <<NFT || return 1
flush ruleset
table ip home {
    chain out { type nat hook postrouting priority srcnat; oifname "$out" masquerade $1; }
    chain through { type filter hook forward priority filter; policy drop;
        ct state established,related accept; iifname != "$out" accept; }
    # Dropped unanswered, so that no mapping is made for what comes unasked.
    chain own { type filter hook input priority filter; iifname "$out" ct state new drop; }
}
NFT
    done
}

# The server: the page, the signalling service and coturn on its public address.
SITE=$site BIND=198.51.100.1 TURN_RELAY_PORTS=49160-49200 \
    timeout -k 5 300 ip netns exec "$srv" bash web/serve.sh 8000 >"$work/serve.log" 2>&1 &
for _ in $(seq 100); do
    inns "$srv" bash -c '(exec 3<>/dev/tcp/198.51.100.1/8000) && (exec 3<>/dev/tcp/198.51.100.1/8001)' 2>/dev/null && break
    sleep 0.1
done

# Chromium in a home: the test's browsers are launched through these.
chromium=$(command -v chromium || command -v chromium-browser)
for home in "$ha" "$hb"; do
    printf '#!/bin/sh\nexec ip netns exec %s %s "$@"\n' "$home" "$chromium" >"$work/chromium-$home"
    chmod +x "$work/chromium-$home"
done

status=0
for mode in keep random nopath; do
    routers "$([ $mode != keep ] && echo random)" || { echo "error: the routers' rules" >&2; exit 1; }
    # Nothing left of the last round's mappings.
    for r in "$ra" "$rb"; do inns "$r" conntrack -F >/dev/null 2>&1 || true; done
    (cd web/test && CHROMIUM_HOME_A="$work/chromium-$ha" CHROMIUM_HOME_B="$work/chromium-$hb" \
        timeout -k 5 150 node two_homes.mjs "http://198.51.100.1:8000/" "$mode") | tee -a "$work/rounds.log" ||
        { status=1; break; }
done
[ "$status" -eq 0 ] && echo "two homes test passed: $(grep -c '^ok' "$work/rounds.log") checks"
if [ "$status" -ne 0 ]; then
    echo "--- the server's log:"
    grep -v '"GET /' "$work/serve.log" | tail -n 20
fi
exit "$status"
