#!/usr/bin/env bash
# Two network namespaces joined by a slow, lossy wire, for tests of the
# online link between two "machines" that are both on this one.
#
#   netns.sh run LOSS DELAY JITTER -- HOST_COMMAND... -- GUEST_COMMAND...
#       Makes the namespaces, runs the host command in one and, half a second
#       later, the guest command in the other (in its words @HOST@ stands for
#       the host's address), waits for both (at most NETNS_SECONDS, default
#       120), removes everything again and exits 0 when both succeeded.
#   netns.sh up LOSS DELAY JITTER
#       Makes them and prints "NAME HOST_NAMESPACE HOST_ADDRESS
#       GUEST_NAMESPACE GUEST_ADDRESS"; they stay until
#   netns.sh down NAME...
#
# LOSS is the percentage of UDP datagrams dropped on the way into each
# namespace (nftables); DELAY and JITTER are milliseconds added each way by a
# VDE wire filter between two tap devices (this kernel has no netem). The
# addresses (10.251.0.1 and .2) exist only inside the namespaces.
# Needs root and the packages nftables, vde-switch, vde-wirefilter; where the
# kernel or the user cannot make namespaces it says so and exits 77 (skipped).
set -uo pipefail

skip() {
    echo "netns.sh: skipped: $*" >&2
    exit 77
}
usage() {
    echo "usage: netns.sh run LOSS DELAY JITTER -- HOST_COMMAND... -- GUEST_COMMAND..." >&2
    echo "       netns.sh up LOSS DELAY JITTER | netns.sh down NAME..." >&2
    exit 2
}

hostAddress=10.251.0.1
guestAddress=10.251.0.2
stateRoot=/run/brummelikasto-netns

# Removes the namespaces of NAME and the programs that served their wire.
down() {
    local name=$1 dir=$stateRoot/$1
    if [ -f "$dir/wirefilter.pid" ]; then
        kill -- "-$(cat "$dir/wirefilter.pid")" 2>/dev/null
    fi
    if [ -f "$dir/switch.pid" ]; then
        kill "$(cat "$dir/switch.pid")" 2>/dev/null
    fi
    local ns
    for ns in "${name}h" "${name}g" "${name}m"; do
        ip netns del "$ns" 2>/dev/null
    done
    rm -rf "$dir"
}

# Makes the namespaces of NAME: host (NAMEh) and guest (NAMEg), each linked
# by a veth pair to a bridge in the middle one (NAMEm), where a tap device on
# each bridge is joined to the other through a VDE hub and a wire filter.
up() {
    local name=$1 loss=$2 delay=$3 jitter=$4
    local dir=$stateRoot/$name m=${name}m h=${name}h g=${name}g
    mkdir -p "$dir" || return 1
    ip netns add "$m" || return 1
    ip netns add "$h" && ip netns add "$g" || return 1
    ip -n "$m" tuntap add dev tapa mode tap &&
        ip -n "$m" tuntap add dev tapb mode tap &&
        ip -n "$m" link add bra type bridge &&
        ip -n "$m" link add brb type bridge &&
        ip -n "$m" link add mh type veth peer name eth0 netns "$h" &&
        ip -n "$m" link add mg type veth peer name eth0 netns "$g" &&
        ip -n "$m" link set mh master bra && ip -n "$m" link set tapa master bra &&
        ip -n "$m" link set mg master brb && ip -n "$m" link set tapb master brb || return 1
    local link
    for link in lo tapa tapb bra brb mh mg; do ip -n "$m" link set "$link" up || return 1; done
    ip -n "$h" addr add "$hostAddress/24" dev eth0 && ip -n "$h" link set eth0 up && ip -n "$h" link set lo up &&
        ip -n "$g" addr add "$guestAddress/24" dev eth0 && ip -n "$g" link set eth0 up &&
        ip -n "$g" link set lo up || return 1
    if [ "$loss" -gt 0 ]; then
        local ns
        for ns in "$h" "$g"; do
            ip netns exec "$ns" nft -f - <<EOF || return 1
table inet lossy {
    chain input {
        type filter hook input priority 0; policy accept;
        meta l4proto udp numgen random mod 100 < $loss drop
    }
}
EOF
        done
    fi
    ip netns exec "$m" vde_switch --daemon --hub --tap tapa --sock "$dir/switch" --pidfile "$dir/switch.pid" \
        </dev/null >"$dir/switch.log" 2>&1 || return 1
    local tries=0
    until [ -S "$dir/switch/ctl" ]; do
        tries=$((tries + 1))
        [ "$tries" -gt 100 ] && { echo "netns.sh: the VDE switch did not start" >&2; cat "$dir/switch.log" >&2; return 1; }
        sleep 0.05
    done
    local filter=()
    if [ "$delay" -gt 0 ] || [ "$jitter" -gt 0 ]; then filter=(-d "$delay+$jitter"); fi
    # Its own session, so that down() ends the pipe and the filter together;
    # its standard input stays open (the filter stops when it closes).
    ip netns exec "$m" setsid -f sh -c 'echo $$ >"$1"; shift; sleep infinity | wirefilter "$@"' \
        sh "$dir/wirefilter.pid" -v "$dir/switch:tap://tapb" "${filter[@]}" </dev/null >"$dir/wirefilter.log" 2>&1 ||
        return 1
    tries=0
    until [ -s "$dir/wirefilter.pid" ]; do
        tries=$((tries + 1))
        [ "$tries" -gt 100 ] && { echo "netns.sh: the wire filter did not start" >&2; return 1; }
        sleep 0.05
    done
    return 0
}

# Root, namespaces, taps and the programs: else the test cannot run here.
check() {
    [ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
    local program
    for program in ip nft vde_switch wirefilter setsid; do
        command -v "$program" >/dev/null || skip "$program is missing (Debian packages iproute2 nftables vde-switch vde-wirefilter)"
    done
    [ -c /dev/net/tun ] || skip "no /dev/net/tun for tap devices"
    local probe=bkprobe$$
    ip netns add "$probe" 2>/dev/null || skip "the kernel refuses to make network namespaces"
    ip netns del "$probe"
}

numbers() {
    local n
    for n in "$@"; do
        [[ "$n" =~ ^[0-9]+$ ]] || usage
    done
    [ "$1" -le 100 ] || usage
}

[ $# -ge 1 ] || usage
command=$1
shift
case "$command" in
down)
    [ $# -ge 1 ] || usage
    for name in "$@"; do
        [[ "$name" =~ ^bk[0-9]+$ ]] || { echo "netns.sh: not a name of ours: $name" >&2; exit 2; }
        down "$name"
    done
    ;;
up)
    [ $# -eq 3 ] || usage
    numbers "$@"
    check
    name=bk$$
    if ! up "$name" "$@"; then
        down "$name"
        echo "netns.sh: could not make the namespaces" >&2
        exit 1
    fi
    echo "$name ${name}h $hostAddress ${name}g $guestAddress"
    ;;
run)
    [ $# -ge 3 ] || usage
    numbers "$1" "$2" "$3"
    settings=("$1" "$2" "$3")
    shift 3
    [ "${1:-}" = "--" ] || usage
    shift
    hostCommand=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do hostCommand+=("$1"); shift; done
    [ "${1:-}" = "--" ] || usage
    shift
    guestCommand=()
    for word in "$@"; do guestCommand+=("${word//@HOST@/$hostAddress}"); done
    [ ${#hostCommand[@]} -gt 0 ] && [ ${#guestCommand[@]} -gt 0 ] || usage
    check
    name=bk$$
    trap 'down "$name"' EXIT
    trap 'exit 1' INT TERM
    up "$name" "${settings[@]}" || { echo "netns.sh: could not make the namespaces" >&2; exit 1; }
    seconds=${NETNS_SECONDS:-120}
    timeout "$seconds" ip netns exec "${name}h" "${hostCommand[@]}" </dev/null &
    hostPid=$!
    sleep 0.5
    timeout "$seconds" ip netns exec "${name}g" "${guestCommand[@]}" </dev/null
    guestStatus=$?
    wait "$hostPid"
    hostStatus=$?
    [ "$hostStatus" -eq 0 ] || echo "netns.sh: the host command failed ($hostStatus)" >&2
    [ "$guestStatus" -eq 0 ] || echo "netns.sh: the guest command failed ($guestStatus)" >&2
    [ "$hostStatus" -eq 0 ] && [ "$guestStatus" -eq 0 ]
    exit $?
    ;;
*)
    usage
    ;;
esac
