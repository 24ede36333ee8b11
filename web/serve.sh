#!/usr/bin/env bash
# Serves the page that web/build.sh built, and beside it the signalling
# service of online play (web/signalling.py) on the next port:
#   ./web/serve.sh [PORT]     (default port 8000: the page on 8000, signalling on 8001)
# Both listen on 127.0.0.1 only; BIND=ADDRESS gives another address, e.g.
#   BIND=0.0.0.0 ./web/serve.sh
# for two machines of a local network (each opens http://THIS-MACHINE:8000/).
# SITE=FOLDER serves another build of the page. Ctrl+C (or SIGTERM) stops both.
# Installed (brummelikasto-server) it lies beside signalling.py and site/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -f "$here/../scripts/ensure-packages.sh" ]; then
    cd "$here/.."
    . scripts/ensure-packages.sh
    ensure_packages python3-websockets
    site=${SITE:-build-web/site}
else
    site=${SITE:-$here/site}
fi
signalling=$here/signalling.py
port=${1:-8000}
bind=${BIND:-127.0.0.1}
if [ ! -f "$site/index.html" ]; then
    echo "error: no page in $site: run ./web/build.sh first" >&2
    exit 1
fi
# The signalling service needs Debian's websockets, so Debian's own Python.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

servers=()
stop() {
    trap - INT TERM EXIT
    kill "${servers[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap 'stop; exit 0' INT TERM
trap stop EXIT

"$python" "$signalling" --bind "$bind" "$((port + 1))" &
servers+=($!)
python3 - "$port" "$site" "$bind" <<'PY' &
import functools, http.server, sys
port, site, bind = int(sys.argv[1]), sys.argv[2], sys.argv[3]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=site)
handler.func.extensions_map.update({".wasm": "application/wasm", ".data": "application/octet-stream"})
try:
    http.server.ThreadingHTTPServer((bind, port), handler).serve_forever()
except KeyboardInterrupt:
    pass
PY
servers+=($!)
echo "Brummelikasto: http://$bind:$port/  (signalling on ws://$bind:$((port + 1))/; Ctrl+C stops both)"
# Either one stopping stops the other.
wait -n
