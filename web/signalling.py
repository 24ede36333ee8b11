#!/usr/bin/python3
"""The signalling service of the page's online play.

Two players meet here: the host asks for a room and gets a short code, the
guest joins with that code, and the service passes the WebRTC offer, the
answer and the ICE candidates between the two. Once they have met (both say
"done", or either socket closes) or after ten minutes the room is forgotten.
Nothing else is kept: no addresses are logged, no SDP.

With a TURN server beside it (coturn with use-auth-secret, as web/serve.sh
starts it) the service hands both players of a room short-lived credentials
for it, made from the secret the two share (the file --turn-secret-file; the
secret itself is never sent or logged):

    signalling.py [--bind ADDRESS] [--room-seconds N]
                  [--turn-secret-file FILE --turn-port N [--turn-tls-port N] [--turn-host NAME]] PORT

It binds 127.0.0.1 unless told otherwise: for play over a local network give
the machine's address on that network (or 0.0.0.0), e.g.
    signalling.py --bind 0.0.0.0 8001
PORT 0 takes a free port; the line "listening on ADDRESS:PORT" on standard
output tells which. SIGTERM or SIGINT stops it; the counts of its work go to
standard error as it stops.

The messages, all JSON objects with a "type":
  from a player:  {"type": "host"}
                  {"type": "join", "code": "ABCDE-FGHJK"}
                  {"type": "offer", "sdp": ...}         host only
                  {"type": "answer", "sdp": ...}        guest only
                  {"type": "candidate", "candidate": ..., "sdpMid": ..., "sdpMLineIndex": ...}
                  {"type": "done"}                      the peer connection is up
                  {"type": "unreachable"}               no path to the other player
  to a player:    {"type": "room", "code": ..., "seconds": ..., "iceServers": [...]}   to the host
                  {"type": "joined", "iceServers": [...]}   to the guest
                  {"type": "guest"}                     to the host: make the offer
                  the offer, answer and candidates of the other player
                  {"type": "error", "reason": ...}      then the socket closes; reasons:
                      "busy", "unknown-room", "room-full", "expired", "unreachable"
                      (the other player found no path), "left" (the other
                      player left before the two had met), "slow-down"
                      (too many rooms or codes from this address)
"iceServers" is there when a TURN server is: RTCIceServer records with the
STUN and TURN addresses and the credentials.

Limits per address (an IPv6 address counts by its /64): connections and
open rooms at once, and over time rooms made and codes tried, each a bucket
that refills slowly; all code tries together have a bucket of their own, so
that with the room codes' 49 bits nobody finds a room by guessing in its
lifetime (see README, Online play).
"""

import argparse
import asyncio
import base64
import hashlib
import hmac
import ipaddress
import json
import re
import resource
import secrets
import signal
import sys
import time

import websockets

# A room code: ten symbols of an alphabet without the look-alikes
# I L O U 0 1 (30 symbols, so about 49 random bits), shown as ABCDE-FGHJK.
CODE_ALPHABET = "23456789ABCDEFGHJKMNPQRSTVWXYZ"
CODE_LENGTH = 10
CODE_GROUP = 5

MAX_MESSAGE = 16 * 1024    # bytes of one WebSocket message (max_size)
MAX_SDP = 12 * 1024        # characters of an offer or answer
MAX_CANDIDATE = 1024       # characters of one ICE candidate line
MAX_MID = 32
MAX_MLINE = 64
MAX_CODE_ENTRY = 32        # characters of a typed code, dashes and spaces included

# Per connection: a bucket of messages refilled at RATE_PER_SECOND; an empty
# bucket closes the socket. Candidates come in bursts, hence the depth.
RATE_BURST = 60
RATE_PER_SECOND = 20
BAD_MESSAGES_CLOSE = 5     # this many dropped messages close the socket

# Over time, per address: rooms made and codes tried (burst, then one per
# so many seconds), and code tries of all addresses together per second.
ROOMS_BURST = 12
ROOM_EVERY_SECONDS = 10
JOINS_BURST = 20
JOIN_EVERY_SECONDS = 5
JOINS_PER_SECOND_ALL = 100
ADDRESS_KEPT_SECONDS = 3600    # a quiet address's buckets are forgotten after this

# TURN credentials last the room's time and a match's after it.
TURN_EXTRA_SECONDS = 3600
HOST_NAME = re.compile(r"^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]{1,253})$")

CLOSE_POLICY = 1008        # WebSocket close code: policy violation
CLOSE_BUSY = 1013          # try again later


def format_code(symbols):
    return symbols[:CODE_GROUP] + "-" + symbols[CODE_GROUP:]


def normalize_code(text):
    """The ten symbols of a typed code, or None: case, spaces and dashes do
    not matter."""
    if not isinstance(text, str) or len(text) > MAX_CODE_ENTRY:
        return None
    symbols = "".join(c for c in text.upper() if c not in " -")
    if len(symbols) != CODE_LENGTH or any(c not in CODE_ALPHABET for c in symbols):
        return None
    return symbols


def new_code():
    return "".join(secrets.choice(CODE_ALPHABET) for _ in range(CODE_LENGTH))


# --- Checking what a player sent ---

def _is_int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _text(limit, empty_ok=False):
    return lambda v: isinstance(v, str) and (empty_ok or v) and len(v) <= limit


def _optional(check):
    return lambda v: v is None or check(v)


# The fields each type must have, and nothing more.
MESSAGE_FIELDS = {
    "host": {},
    "join": {"code": lambda v: isinstance(v, str) and len(v) <= MAX_CODE_ENTRY},
    "offer": {"sdp": _text(MAX_SDP)},
    "answer": {"sdp": _text(MAX_SDP)},
    "candidate": {
        "candidate": _text(MAX_CANDIDATE, empty_ok=True),
        "sdpMid": _optional(_text(MAX_MID, empty_ok=True)),
        "sdpMLineIndex": _optional(lambda v: _is_int(v) and 0 <= v <= MAX_MLINE),
    },
    "done": {},
    "unreachable": {},
}


def parse_message(raw):
    """The message as a dict when it is well formed, else None."""
    if not isinstance(raw, str):
        return None
    try:
        message = json.loads(raw)
    except (ValueError, RecursionError):
        # RecursionError: arrays or objects nested thousands deep.
        return None
    if not isinstance(message, dict):
        return None
    fields = MESSAGE_FIELDS.get(message.get("type"))
    if fields is None or set(message) != set(fields) | {"type"}:
        return None
    if not all(check(message[name]) for name, check in fields.items()):
        return None
    return message


# --- The service's records ---

class Limits:
    def __init__(self, args):
        self.room_seconds = args.room_seconds
        self.rooms_per_address = args.rooms_per_address
        self.connections_per_address = args.connections_per_address
        self.rooms = args.max_rooms
        self.connections = args.max_connections
        self.rooms_burst = args.rooms_burst
        self.joins_burst = args.joins_burst
        self.joins_per_second = args.joins_per_second
        self.behind_proxy = args.behind_proxy


class Bucket:
    """Tokens refilled at rate per second up to depth; a take without one fails."""

    def __init__(self, depth, rate):
        self.depth = depth
        self.rate = rate
        self.tokens = depth
        self.refilled = time.monotonic()

    def take(self, now):
        self.tokens = min(self.depth, self.tokens + (now - self.refilled) * self.rate)
        self.refilled = now
        if self.tokens < 1:
            return False
        self.tokens -= 1
        return True

    def full(self, now):
        return self.tokens + (now - self.refilled) * self.rate >= self.depth


def address_key(address):
    """Whom the limits count: the address, an IPv6 one by its /64."""
    try:
        ip = ipaddress.ip_address(address)
    except ValueError:
        return address
    if ip.version == 6:
        if ip.ipv4_mapped is not None:
            return str(ip.ipv4_mapped)
        return str(ipaddress.ip_network(f"{ip}/64", strict=False))
    return str(ip)


class Turn:
    """Credentials for coturn's use-auth-secret: the user name is the time
    they end, the password the HMAC-SHA1 of that name under the shared
    secret, in base64."""

    def __init__(self, secret, port, host, seconds, tls_port=0):
        self.secret = secret
        self.port = port
        self.host = host
        self.seconds = seconds
        self.tls_port = tls_port

    def servers(self, socket):
        host = self.host or request_host(socket)
        if not host:
            return None
        user = str(int(time.time() + self.seconds))
        password = base64.b64encode(hmac.new(self.secret, user.encode(), hashlib.sha1).digest()).decode()
        where = f"{host}:{self.port}"
        urls = [f"turn:{where}?transport=udp", f"turn:{where}?transport=tcp"]
        # Over TLS too, for a network that lets only web-like traffic out
        # (the certificate names the host the page reached us by).
        if self.tls_port:
            urls.append(f"turns:{host}:{self.tls_port}?transport=tcp")
        return [{"urls": [f"stun:{where}"]},
                {"urls": urls, "username": user, "credential": password}]


def request_host(socket):
    """The host name the page reached the service by (its Host header, without
    the port), if it looks like one."""
    try:
        value = socket.request_headers.get("Host", "")
    except AttributeError:
        return ""
    if value.startswith("["):
        value = value[:value.find("]") + 1]
    else:
        value = value.rsplit(":", 1)[0]
    return value if HOST_NAME.match(value) else ""


class Player:
    def __init__(self, socket, address):
        self.socket = socket
        self.address = address
        self.room = None
        self.tokens = RATE_BURST
        self.refilled = time.monotonic()
        self.bad = 0
        self.done = False
        self.closing = False


def shut(player, code, reason):
    """Closes the player's socket in the background: its handler goes on
    reading (and ignoring) what was already queued, so the closing handshake
    gets through."""
    if not player.closing:
        player.closing = True
        asyncio.ensure_future(player.socket.close(code, reason))


class Room:
    def __init__(self, code, host):
        self.code = code
        self.host = host
        self.guest = None
        self.expiry = None  # the timer that forgets the room


class Service:
    def __init__(self, limits, turn=None):
        self.limits = limits
        self.turn = turn
        self.rooms = {}           # code -> Room
        self.connections = {}     # address -> live connections
        self.rooms_of = {}        # address -> open rooms it hosts
        self.made = {}            # address -> Bucket of rooms made
        self.tried = {}           # address -> Bucket of codes tried
        self.all_tries = Bucket(limits.joins_per_second, limits.joins_per_second)
        self.counts = {"connections": 0, "refused": 0, "rooms": 0, "meetings": 0,
                       "expired": 0, "bad": 0, "floods": 0, "unknown codes": 0, "slowed": 0}

    def over_time(self, buckets, address, depth, every_seconds):
        """Takes a token of the address's bucket; False when there is none."""
        now = time.monotonic()
        bucket = buckets.get(address)
        if bucket is None:
            if len(buckets) > 4 * self.limits.connections:
                self.prune(buckets, now)
            bucket = buckets[address] = Bucket(depth, 1 / every_seconds)
        return bucket.take(now)

    @staticmethod
    def prune(buckets, now):
        for address in [a for a, b in buckets.items() if b.full(now) or now - b.refilled > ADDRESS_KEPT_SECONDS]:
            del buckets[address]

    def ice_servers(self, player):
        return self.turn.servers(player.socket) if self.turn else None

    def summary(self):
        return ", ".join(f"{value} {name}" for name, value in self.counts.items())

    def take_token(self, player):
        now = time.monotonic()
        player.tokens = min(RATE_BURST, player.tokens + (now - player.refilled) * RATE_PER_SECOND)
        player.refilled = now
        if player.tokens < 1:
            return False
        player.tokens -= 1
        return True

    def forget(self, room, reason):
        """Drops the room and closes both of its sockets (without waiting)."""
        if self.rooms.get(room.code) is not room:
            return
        del self.rooms[room.code]
        if room.expiry is not None:
            room.expiry.cancel()
        address = room.host.address
        self.rooms_of[address] -= 1
        if self.rooms_of[address] == 0:
            del self.rooms_of[address]
        for player in (room.host, room.guest):
            if player is not None:
                player.room = None
                shut(player, *reason)

    def expire(self, room):
        self.counts["expired"] += 1
        for player in (room.host, room.guest):
            if player is not None:
                asyncio.ensure_future(send(player, {"type": "error", "reason": "expired"}))
        self.forget(room, (1000, "expired"))

    def address_of(self, socket):
        """Whom the socket counts for: its address, or behind a TLS proxy on
        this machine the address the proxy names (X-Real-IP)."""
        address = socket.remote_address[0] if socket.remote_address else ""
        if self.limits.behind_proxy and address in ("127.0.0.1", "::1"):
            named = socket.request_headers.get("X-Real-IP", "")
            try:
                address = str(ipaddress.ip_address(named.strip()))
            except ValueError:
                pass
        return address_key(address)

    async def handle(self, socket):
        address = self.address_of(socket)
        if (sum(self.connections.values()) >= self.limits.connections or
                self.connections.get(address, 0) >= self.limits.connections_per_address):
            self.counts["refused"] += 1
            await socket.close(CLOSE_BUSY, "busy")
            return
        self.counts["connections"] += 1
        self.connections[address] = self.connections.get(address, 0) + 1
        player = Player(socket, address)
        try:
            async for raw in socket:
                if player.closing:
                    continue
                if not self.take_token(player):
                    self.counts["floods"] += 1
                    shut(player, CLOSE_POLICY, "too many messages")
                    continue
                message = parse_message(raw)
                if message is None or not await self.dispatch(player, message):
                    self.counts["bad"] += 1
                    player.bad += 1
                    if player.bad >= BAD_MESSAGES_CLOSE:
                        shut(player, CLOSE_POLICY, "bad messages")
        except websockets.ConnectionClosed:
            pass
        finally:
            room = player.room
            if room is not None:
                other = room.guest if player is room.host else room.host
                if other is not None and not (player.done and other.done):
                    await send(other, {"type": "error", "reason": "left"})
                self.forget(room, (1000, "the other player left"))
            self.connections[address] -= 1
            if self.connections[address] == 0:
                del self.connections[address]

    async def dispatch(self, player, message):
        """Acts on one well-formed message; False when it makes no sense now."""
        kind = message["type"]
        room = player.room
        if kind == "host":
            if room is not None:
                return False
            if (len(self.rooms) >= self.limits.rooms or
                    self.rooms_of.get(player.address, 0) >= self.limits.rooms_per_address):
                self.counts["refused"] += 1
                await send(player, {"type": "error", "reason": "busy"})
                shut(player, CLOSE_BUSY, "busy")
                return True
            if not self.over_time(self.made, player.address, self.limits.rooms_burst, ROOM_EVERY_SECONDS):
                self.counts["slowed"] += 1
                await send(player, {"type": "error", "reason": "slow-down"})
                shut(player, CLOSE_BUSY, "slow down")
                return True
            code = new_code()
            while code in self.rooms:
                code = new_code()
            room = Room(code, player)
            self.rooms[code] = room
            self.rooms_of[player.address] = self.rooms_of.get(player.address, 0) + 1
            room.expiry = asyncio.get_running_loop().call_later(self.limits.room_seconds, self.expire, room)
            player.room = room
            self.counts["rooms"] += 1
            said = {"type": "room", "code": format_code(code), "seconds": self.limits.room_seconds}
            servers = self.ice_servers(player)
            if servers:
                said["iceServers"] = servers
            await send(player, said)
            return True
        if kind == "join":
            if room is not None:
                return False
            # Every try counts, before the code is looked at: what limits
            # guessing is the tries, right or wrong.
            if not (self.over_time(self.tried, player.address, self.limits.joins_burst, JOIN_EVERY_SECONDS) and
                    self.all_tries.take(time.monotonic())):
                self.counts["slowed"] += 1
                await send(player, {"type": "error", "reason": "slow-down"})
                shut(player, CLOSE_BUSY, "slow down")
                return True
            room = self.rooms.get(normalize_code(message["code"]))
            if room is None or room.guest is not None:
                # A wrong code ends the connection: guessing takes a new one each time.
                self.counts["unknown codes"] += 1
                reason = "unknown-room" if room is None else "room-full"
                await send(player, {"type": "error", "reason": reason})
                shut(player, 1000, reason.replace("-", " "))
                return True
            room.guest = player
            player.room = room
            said = {"type": "joined"}
            servers = self.ice_servers(player)
            if servers:
                said["iceServers"] = servers
            await send(player, said)
            await send(room.host, {"type": "guest"})
            return True
        # The rest pass between the two players of a full room.
        if room is None or room.guest is None:
            return False
        other = room.guest if player is room.host else room.host
        if kind == "unreachable":
            # Told to both at once, and the room is over.
            for one in (player, other):
                await send(one, {"type": "error", "reason": "unreachable"})
            self.forget(room, (1000, "unreachable"))
            return True
        if kind == "done":
            player.done = True
            if other.done:
                self.counts["meetings"] += 1
                self.forget(room, (1000, "met"))
            return True
        if (kind == "offer" and player is not room.host) or (kind == "answer" and player is not room.guest):
            return False
        await send(other, message)
        return True


async def send(player, message):
    try:
        await player.socket.send(json.dumps(message))
    except websockets.ConnectionClosed:
        pass


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="The signalling service of Brummelikasto's online play.")
    parser.add_argument("port", type=int, help="the TCP port (0: any free one)")
    parser.add_argument("--bind", default="127.0.0.1",
                        help="the address to listen on (default 127.0.0.1; 0.0.0.0 for a local network)")
    parser.add_argument("--room-seconds", type=float, default=600, help="how long a room waits (default 600)")
    parser.add_argument("--rooms-per-address", type=int, default=4, help="open rooms at once (default 4)")
    parser.add_argument("--connections-per-address", type=int, default=8)
    parser.add_argument("--rooms-burst", type=int, default=ROOMS_BURST,
                        help=f"rooms an address makes at once; then one per {ROOM_EVERY_SECONDS} s")
    parser.add_argument("--joins-burst", type=int, default=JOINS_BURST,
                        help=f"codes an address tries at once; then one per {JOIN_EVERY_SECONDS} s")
    parser.add_argument("--joins-per-second", type=int, default=JOINS_PER_SECOND_ALL,
                        help="codes tried per second by all addresses together")
    parser.add_argument("--max-rooms", type=int, default=20000)
    parser.add_argument("--max-connections", type=int, default=40000)
    parser.add_argument("--behind-proxy", action="store_true",
                        help="connections from this machine come through a TLS proxy that names the player's "
                             "address in X-Real-IP (as the README's nginx recipe does)")
    parser.add_argument("--turn-secret-file", help="the shared secret of the TURN server (coturn static-auth-secret)")
    parser.add_argument("--turn-port", type=int, default=3478)
    parser.add_argument("--turn-tls-port", type=int, default=0,
                        help="the TURN server's port for TURN over TLS, handed to the pages too (default: none)")
    parser.add_argument("--turn-host", default="",
                        help="the TURN server's name for the pages (default: the host the page reached this by)")
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error("the port must be 0 to 65535")
    if not 0 <= args.turn_tls_port <= 65535:
        parser.error("--turn-tls-port must be 0 to 65535")
    if args.room_seconds <= 0:
        parser.error("--room-seconds must be positive")
    return args


def raise_open_files(wanted):
    """Every player holds a socket: up to the hard limit of open files."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    target = wanted if hard == resource.RLIM_INFINITY else min(wanted, hard)
    if soft != resource.RLIM_INFINITY and soft < target:
        resource.setrlimit(resource.RLIMIT_NOFILE, (target, hard))
    return resource.getrlimit(resource.RLIMIT_NOFILE)[0]


def read_turn(args):
    if not args.turn_secret_file:
        return None
    with open(args.turn_secret_file, "rb") as file:
        secret = file.read().strip()
    if len(secret) < 16:
        raise SystemExit("signalling: the TURN secret is too short")
    if args.turn_host and not HOST_NAME.match(args.turn_host):
        raise SystemExit("signalling: --turn-host is not a host name")
    return Turn(secret, args.turn_port, args.turn_host, args.room_seconds + TURN_EXTRA_SECONDS, args.turn_tls_port)


async def main(args):
    turn = read_turn(args)
    files = raise_open_files(args.max_connections + 100)
    if files < args.max_connections + 100:
        args.max_connections = max(1, files - 100)
        print(f"signalling: the open-file limit allows {args.max_connections} connections", file=sys.stderr, flush=True)
    service = Service(Limits(args), turn)
    stop = asyncio.get_running_loop().create_future()
    for number in (signal.SIGTERM, signal.SIGINT):
        asyncio.get_running_loop().add_signal_handler(number, lambda: stop.done() or stop.set_result(None))
    async with websockets.serve(service.handle, args.bind, args.port, max_size=MAX_MESSAGE,
                                max_queue=16, compression=None, server_header=None,
                                close_timeout=2) as server:
        port = server.sockets[0].getsockname()[1]
        print(f"signalling: listening on {args.bind}:{port}" + (" (with TURN)" if turn else ""), flush=True)
        await stop
    print(f"signalling: stopped: {service.summary()}", file=sys.stderr, flush=True)


if __name__ == "__main__":
    asyncio.run(main(parse_arguments(sys.argv[1:])))
