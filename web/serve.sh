#!/usr/bin/env bash
# Serves the page that web/build.sh built, and beside it the signalling
# service of online play (web/signalling.py) on the next port and Debian's
# coturn as the pages' STUN and TURN server (UDP and TCP port 3478):
#   ./web/serve.sh [PORT]     (default port 8000: the page on 8000, signalling on 8001)
# All listen on 127.0.0.1 only; BIND=ADDRESS gives another address, e.g.
#   BIND=0.0.0.0 ./web/serve.sh
# for two machines of a local network (each opens http://THIS-MACHINE:8000/).
# SITE=FOLDER serves another build of the page. Ctrl+C (or SIGTERM) stops all.
#
# The signalling service hands each room's two pages TURN credentials that
# last about an hour, made from a secret this script makes at each start and
# shares with coturn only (in a private folder of its own, removed at the
# end). TURN_PORT=N another port (default 3478), TURN_RELAY_PORTS=LOW-HIGH
# the UDP ports coturn relays on (default 49160-49359), TURN_HOST=NAME the
# server's name as the pages reach it (default: the name the page used),
# TURN_EXTERNAL_IP=PUBLIC[/PRIVATE] the public address of a server behind
# 1:1 NAT (as on many cloud hosts), TURN_BIND=ADDRESS coturn's own address
# (default BIND; 0.0.0.0 behind a TLS proxy), TURN=0 no coturn at all.
# PROXY=1: the page and the signalling service sit behind a TLS proxy on
# this machine (README, Online play: on a server), which names each
# player's address in X-Real-IP.
# TURN_SECRET_FILE=FILE takes the secret from FILE instead of making one;
# TURN_CERTIFICATE=PEM and TURN_KEY=PEM add TURN over TLS on TURN_TLS_PORT
# (default 5349). Installed (brummelikasto-server) this script lies beside
# signalling.py and site/, and its service sets these.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
turn=${TURN:-1}
if [ -f "$here/../scripts/ensure-packages.sh" ]; then
    cd "$here/.."
    . scripts/ensure-packages.sh
    if [ "$turn" = 1 ]; then
        ensure_packages python3-websockets coturn
    else
        ensure_packages python3-websockets
    fi
    site=${SITE:-build-web/site}
else
    site=${SITE:-$here/site}
fi
signalling=$here/signalling.py
port=${1:-8000}
bind=${BIND:-127.0.0.1}
turn_port=${TURN_PORT:-3478}
turn_bind=${TURN_BIND:-$bind}
relay_ports=${TURN_RELAY_PORTS:-49160-49359}
if [ ! -f "$site/index.html" ]; then
    echo "error: no page in $site: run ./web/build.sh first" >&2
    exit 1
fi
# The signalling service needs Debian's websockets, so Debian's own Python.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

servers=()
private=
stop() {
    trap - INT TERM EXIT
    kill "${servers[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "$private" ] && rm -rf "$private"
}
trap 'stop; exit 0' INT TERM
trap stop EXIT

signalling_options=()
if [ "$turn" = 1 ]; then
    case $relay_ports in
        [0-9]*-[0-9]*) ;;
        *) echo "error: TURN_RELAY_PORTS is LOW-HIGH, e.g. 49160-49359" >&2; exit 1 ;;
    esac
    private=$(mktemp -d "${TMPDIR:-/tmp}/brummelikasto-turn.XXXXXX")
    chmod 700 "$private"
    if [ -n "${TURN_SECRET_FILE:-}" ]; then
        (umask 077; cp "$TURN_SECRET_FILE" "$private/secret")
    else
        (umask 077; head -c 32 /dev/urandom | base64 >"$private/secret")
    fi
    {
        echo "listening-port=$turn_port"
        if [ "$turn_bind" != 0.0.0.0 ] && [ "$turn_bind" != :: ]; then
            echo "listening-ip=$turn_bind"
            echo "relay-ip=$turn_bind"
        fi
        [ -n "${TURN_EXTERNAL_IP:-}" ] && echo "external-ip=$TURN_EXTERNAL_IP"
        echo "min-port=${relay_ports%-*}"
        echo "max-port=${relay_ports#*-}"
        echo "realm=brummelikasto"
        echo "use-auth-secret"
        echo "static-auth-secret=$(cat "$private/secret")"
        echo "fingerprint"
        echo "no-cli"
        if [ -n "${TURN_CERTIFICATE:-}" ]; then
            echo "tls-listening-port=${TURN_TLS_PORT:-5349}"
            echo "cert=$TURN_CERTIFICATE"
            echo "pkey=$TURN_KEY"
            echo "no-tlsv1"
            echo "no-tlsv1_1"
        else
            echo "no-tls"
            echo "no-dtls"
        fi
        echo "no-rfc5780"
        echo "no-software-attribute"
        echo "no-multicast-peers"
        echo "stale-nonce=600"
        echo "user-quota=4"
        echo "total-quota=800"
        # No relaying into private networks (the server's own among them).
        for range in 0.0.0.0-0.255.255.255 10.0.0.0-10.255.255.255 100.64.0.0-100.127.255.255 \
            169.254.0.0-169.254.255.255 172.16.0.0-172.31.255.255 192.0.0.0-192.0.0.255 \
            192.168.0.0-192.168.255.255 198.18.0.0-198.19.255.255 fc00::-fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff \
            fe80::-febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff; do
            echo "denied-peer-ip=$range"
        done
        echo "pidfile=$private/turnserver.pid"
        echo "log-file=stdout"
        echo "simple-log"
    } >"$private/turnserver.conf"
    chmod 600 "$private/turnserver.conf"
    turnserver -c "$private/turnserver.conf" >"$private/turnserver.log" 2>&1 &
    servers+=($!)
    signalling_options=(--turn-secret-file "$private/secret" --turn-port "$turn_port")
    [ -n "${TURN_HOST:-}" ] && signalling_options+=(--turn-host "$TURN_HOST")
    [ -n "${TURN_CERTIFICATE:-}" ] && signalling_options+=(--turn-tls-port "${TURN_TLS_PORT:-5349}")
fi

[ "${PROXY:-0}" = 1 ] && signalling_options+=(--behind-proxy)
"$python" "$signalling" --bind "$bind" "${signalling_options[@]}" "$((port + 1))" &
servers+=($!)
python3 - "$port" "$site" "$bind" <<'PY' &
import functools, http.server, sys
port, site, bind = int(sys.argv[1]), sys.argv[2], sys.argv[3]
class Page(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream"}
    # The log names what was asked and how it went, never who asked.
    def log_message(self, format, *args):
        sys.stderr.write("page: " + (format % args) + "\n")
handler = functools.partial(Page, directory=site)
try:
    http.server.ThreadingHTTPServer((bind, port), handler).serve_forever()
except KeyboardInterrupt:
    pass
PY
servers+=($!)
if [ "$turn" = 1 ]; then
    echo "Brummelikasto: http://$bind:$port/  (signalling on ws://$bind:$((port + 1))/," \
        "STUN and TURN on port $turn_port; Ctrl+C stops all)"
else
    echo "Brummelikasto: http://$bind:$port/  (signalling on ws://$bind:$((port + 1))/; Ctrl+C stops both)"
fi
# One stopping stops the others.
wait -n
if [ -n "$private" ] && ! kill -0 "${servers[0]}" 2>/dev/null; then
    echo "error: the TURN server (coturn) stopped:" >&2
    tail -n 5 "$private/turnserver.log" >&2
fi
