#!/usr/bin/env bash
# Serves the page that web/build.sh built, on this machine only:
#   ./web/serve.sh [PORT]     (default port 8000)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8000}
site=build-web/site
if [ ! -f "$site/index.html" ]; then
    echo "error: no page in $site: run ./web/build.sh first" >&2
    exit 1
fi
echo "Brummelikasto: http://127.0.0.1:$port/  (Ctrl+C stops the server)"
exec python3 - "$port" "$site" <<'PY'
import functools, http.server, sys
port, site = int(sys.argv[1]), sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=site)
handler.func.extensions_map.update({".wasm": "application/wasm", ".data": "application/octet-stream"})
try:
    http.server.ThreadingHTTPServer(("127.0.0.1", port), handler).serve_forever()
except KeyboardInterrupt:
    pass
PY
