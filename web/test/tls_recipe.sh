#!/usr/bin/env bash
# The README's TLS recipe (web/deploy/nginx-brummelikasto.conf) in a network
# namespace of this test's own, with a certificate made here for the name
# brummelikasto.test: nginx in front of web/serve.sh (PROXY=1). Checks that
# the page comes over https only, that the signalling service answers over
# wss with TURN credentials for that name, and that its limits count each
# player's own address, not the proxy's.
#
#   web/test/tls_recipe.sh [SITE]     (default build-web/site)
#
# NETNS_PREFIX names the namespace (default oweb: oweb-tls-PID).
# Needs root. Exits 0 when the test passed, 1 when it failed, 77 when no
# namespace can be made here.
set -uo pipefail
cd "$(dirname "$0")/../.."
site=${1:-build-web/site}
if [ ! -f "$site/index.html" ]; then
    echo "error: no page in $site: run ./web/build.sh first" >&2
    exit 1
fi
site=$(realpath "$site")
if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null; then
    echo "skipped: the TLS recipe needs root for its network namespace"
    exit 77
fi
. scripts/ensure-packages.sh
ensure_packages nginx-light openssl curl coturn python3-websockets

ns=${NETNS_PREFIX:-oweb}-tls-$$
work=$(mktemp -d "${TMPDIR:-/tmp}/tls-recipe.XXXXXX")
cleanup() {
    local pids
    pids=$(ip netns pids "$ns" 2>/dev/null)
    [ -n "$pids" ] && kill $pids 2>/dev/null && sleep 0.3
    pids=$(ip netns pids "$ns" 2>/dev/null)
    [ -n "$pids" ] && kill -9 $pids 2>/dev/null
    ip netns del "$ns" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
if ! ip netns add "$ns" 2>/dev/null; then
    echo "skipped: cannot make a network namespace"
    exit 77
fi
inns() { timeout -k 2 30 ip netns exec "$ns" "$@"; }
inns ip link set lo up

name=brummelikasto.test
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$name" -addext "subjectAltName=DNS:$name" \
    -keyout "$work/privkey.pem" -out "$work/fullchain.pem" 2>/dev/null || { echo "error: no certificate" >&2; exit 1; }
mkdir -p "$work/temp"
sed -e "s|game\.example\.org|$name|g" -e "s|/etc/letsencrypt/live/$name/|$work/|g" \
    web/deploy/nginx-brummelikasto.conf >"$work/site.conf"
cat >"$work/nginx.conf" <<NGINX
user root;
pid $work/nginx.pid;
error_log $work/error.log;
events {}
http {
    include /etc/nginx/mime.types;
    access_log off;
    client_body_temp_path $work/temp/body;
    proxy_temp_path $work/temp/proxy;
    fastcgi_temp_path $work/temp/fastcgi;
    uwsgi_temp_path $work/temp/uwsgi;
    scgi_temp_path $work/temp/scgi;
    include $work/site.conf;
}
NGINX

SITE=$site BIND=127.0.0.1 PROXY=1 timeout -k 5 120 ip netns exec "$ns" bash web/serve.sh 8000 >"$work/serve.log" 2>&1 &
inns nginx -c "$work/nginx.conf" || { echo "error: nginx did not start:" >&2; cat "$work/error.log" >&2; exit 1; }
for _ in $(seq 100); do
    inns bash -c '(exec 3<>/dev/tcp/127.0.0.1/8000) && (exec 3<>/dev/tcp/127.0.0.1/8001) && (exec 3<>/dev/tcp/127.0.0.1/444)' 2>/dev/null && break
    sleep 0.1
done

checks=0 status=0
ok() { checks=$((checks + 1)); echo "ok $checks - $1"; }
bad() { status=1; echo "not ok - $1"; }
curl=(curl -sS --max-time 5 --cacert "$work/fullchain.pem" --resolve "$name:443:127.0.0.1" --resolve "$name:80:127.0.0.1")

page=$(inns "${curl[@]}" -D "$work/headers" "https://$name/")
if grep -q '<canvas' <<<"$page" && grep -qi '^strict-transport-security:' "$work/headers"; then
    ok "the page over https, with the certificate of $name and HSTS"
else
    bad "the page over https: $(head -n 1 "$work/headers")"
fi
# The program comes packed with gzip, as the page unpacks it: a WebAssembly
# module inside.
wasm=$(inns "${curl[@]}" "https://$name/brummelikasto.wasm.gz" | gzip -dc 2>/dev/null | head -c 4 | od -An -tx1 | tr -d ' \n')
[ "$wasm" = "0061736d" ] && ok "the program, packed, through the proxy" || bad "the program: ${wasm:-nothing}"
moved=$(inns "${curl[@]}" -o /dev/null -w '%{http_code} %{redirect_url}' "http://$name/?x=1")
[ "$moved" = "301 https://$name/?x=1" ] && ok "plain http moves to https" || bad "plain http: $moved"
if inns curl -sS --max-time 5 --resolve "$name:443:127.0.0.1" -o /dev/null "https://$name/" 2>/dev/null; then
    bad "a certificate nobody vouched for was taken"
fi

# The signalling service through the proxy: a room with TURN credentials
# for the server's name; counted by each player's own address.
if inns /usr/bin/python3 - "$name" "$work/fullchain.pem" <<'PY'; then
import asyncio, json, ssl, sys
import websockets
name, ca = sys.argv[1], sys.argv[2]
context = ssl.create_default_context(cafile=ca)

def connect(source):
    return websockets.connect(f"wss://{name}:444/", ssl=context, host="127.0.0.1", port=444, server_hostname=name,
                              local_addr=(source, 0), open_timeout=5,
                              extra_headers={"X-Real-IP": "192.0.2.99"})

async def main():
    socket = await connect("127.0.0.2")
    await socket.send(json.dumps({"type": "host"}))
    room = json.loads(await asyncio.wait_for(socket.recv(), 5))
    urls = [url for server in room.get("iceServers", []) for url in server["urls"]]
    assert room["type"] == "room" and f"turn:{name}:3478?transport=udp" in urls, room
    print(f"ok - a room over wss with TURN credentials for {name}")
    # Eight connections of one player's address, the ninth refused; the
    # header the player sent itself counts for nothing.
    held = [socket] + [await connect("127.0.0.2") for _ in range(7)]
    ninth = await connect("127.0.0.2")
    try:
        await asyncio.wait_for(ninth.recv(), 5)
    except websockets.ConnectionClosed:
        pass
    assert ninth.close_code == 1013, ninth.close_code
    other = await connect("127.0.0.3")
    await other.send(json.dumps({"type": "host"}))
    assert json.loads(await asyncio.wait_for(other.recv(), 5))["type"] == "room"
    print("ok - through the proxy each player's own address is counted")
    for s in held + [other]:
        await s.close()

asyncio.run(asyncio.wait_for(main(), 30))
PY
    checks=$((checks + 2))
else
    bad "the signalling service over wss"
fi
if [ "$status" -ne 0 ]; then
    echo "--- nginx:"; tail -n 10 "$work/error.log"
    echo "--- serve.sh:"; grep -v '"GET /' "$work/serve.log" | tail -n 10
    exit 1
fi
echo "tls recipe test passed: $checks checks"
