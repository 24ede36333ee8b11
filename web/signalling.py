#!/usr/bin/python3
"""The signalling service of the page's online play.

Two players meet here: the host asks for a room and gets a short code, the
guest joins with that code, and the service passes the WebRTC offer, the
answer and the ICE candidates between the two. Once they have met (both say
"done", or either socket closes) or after ten minutes the room is forgotten.
Nothing else is kept: no addresses are logged, no SDP.

    signalling.py [--bind ADDRESS] [--room-seconds N] PORT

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
  to a player:    {"type": "room", "code": ..., "seconds": ...}   to the host
                  {"type": "joined"}                    to the guest
                  {"type": "guest"}                     to the host: make the offer
                  the offer, answer and candidates of the other player
                  {"type": "error", "reason": ...}      then the socket closes
"""

import argparse
import asyncio
import json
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
    def __init__(self, limits):
        self.limits = limits
        self.rooms = {}           # code -> Room
        self.connections = {}     # address -> live connections
        self.rooms_of = {}        # address -> open rooms it hosts
        self.counts = {"connections": 0, "refused": 0, "rooms": 0, "meetings": 0,
                       "expired": 0, "bad": 0, "floods": 0, "unknown codes": 0}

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

    async def handle(self, socket):
        address = socket.remote_address[0] if socket.remote_address else ""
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
            if player.room is not None:
                self.forget(player.room, (1000, "the other player left"))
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
            code = new_code()
            while code in self.rooms:
                code = new_code()
            room = Room(code, player)
            self.rooms[code] = room
            self.rooms_of[player.address] = self.rooms_of.get(player.address, 0) + 1
            room.expiry = asyncio.get_running_loop().call_later(self.limits.room_seconds, self.expire, room)
            player.room = room
            self.counts["rooms"] += 1
            await send(player, {"type": "room", "code": format_code(code), "seconds": self.limits.room_seconds})
            return True
        if kind == "join":
            if room is not None:
                return False
            room = self.rooms.get(normalize_code(message["code"]))
            if room is None or room.guest is not None:
                # A wrong code ends the connection: guessing takes a new one each time.
                self.counts["unknown codes"] += 1
                await send(player, {"type": "error", "reason": "unknown-room"})
                shut(player, 1000, "unknown room")
                return True
            room.guest = player
            player.room = room
            await send(player, {"type": "joined"})
            await send(room.host, {"type": "guest"})
            return True
        # The rest pass between the two players of a full room.
        if room is None or room.guest is None:
            return False
        other = room.guest if player is room.host else room.host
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
    parser.add_argument("--rooms-per-address", type=int, default=4)
    parser.add_argument("--connections-per-address", type=int, default=8)
    parser.add_argument("--max-rooms", type=int, default=1000)
    parser.add_argument("--max-connections", type=int, default=2000)
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error("the port must be 0 to 65535")
    if args.room_seconds <= 0:
        parser.error("--room-seconds must be positive")
    return args


async def main(args):
    service = Service(Limits(args))
    stop = asyncio.get_running_loop().create_future()
    for number in (signal.SIGTERM, signal.SIGINT):
        asyncio.get_running_loop().add_signal_handler(number, lambda: stop.done() or stop.set_result(None))
    async with websockets.serve(service.handle, args.bind, args.port, max_size=MAX_MESSAGE,
                                max_queue=16, compression=None, server_header=None,
                                close_timeout=2) as server:
        port = server.sockets[0].getsockname()[1]
        print(f"signalling: listening on {args.bind}:{port}", flush=True)
        await stop
    print(f"signalling: stopped: {service.summary()}", file=sys.stderr, flush=True)


if __name__ == "__main__":
    asyncio.run(main(parse_arguments(sys.argv[1:])))
