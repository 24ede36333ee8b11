"""The signalling service (web/signalling.py) on 127.0.0.1: rooms and codes,
the relaying of a meeting, refused and expired codes, the caps per address,
and what it does with bad messages and floods.

    python3 web/test/signalling_test.py
"""

import asyncio
import json
import os
import re
import select
import signal
import subprocess
import sys
import unittest

import websockets

SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "signalling.py")
CODE = re.compile(r"^[23456789ABCDEFGHJKMNPQRSTVWXYZ]{5}-[23456789ABCDEFGHJKMNPQRSTVWXYZ]{5}$")
STEP = 5  # seconds any one step may take


class Service:
    """The service as its own process, on a free port of 127.0.0.1."""

    def __init__(self, *args):
        self.process = subprocess.Popen([sys.executable, SERVICE, "0", *args], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], STEP)
        line = self.process.stdout.readline() if ready else ""
        found = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not found:
            self.process.kill()
            raise AssertionError(f"the service did not start: {line!r} {self.process.stderr.read()}")
        self.url = f"ws://127.0.0.1:{found.group(1)}/"
        self.output = line

    def stop(self):
        """Stops it with SIGTERM; its exit status and closing counts."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            out, errors = self.process.communicate(timeout=STEP)
            self.output += out + errors
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()
            raise AssertionError("the service did not stop on SIGTERM")
        counts = {name: int(n) for n, name in re.findall(r"(\d+) ([a-z ]+?)(?:,|$)", errors.strip())}
        return self.process.returncode, counts


def run(coroutine):
    return asyncio.run(asyncio.wait_for(coroutine, 4 * STEP))


async def receive(socket):
    return json.loads(await asyncio.wait_for(socket.recv(), STEP))


async def closed_with(socket):
    """The close code once the service has closed the socket."""
    try:
        while True:
            await asyncio.wait_for(socket.recv(), STEP)
    except websockets.ConnectionClosed:
        return socket.close_code


async def send(socket, message):
    await socket.send(json.dumps(message))


async def host(url):
    socket = await websockets.connect(url)
    await send(socket, {"type": "host"})
    room = await receive(socket)
    return socket, room


async def meet(url, code):
    """A guest that asks to join with the code: its socket and the answer."""
    guest = await websockets.connect(url)
    await send(guest, {"type": "join", "code": code})
    return guest, await receive(guest)


async def meet_from(connecting, code):
    """As meet, from a connection being made (websockets.connect(...))."""
    guest = await connecting
    await send(guest, {"type": "join", "code": code})
    answer = await receive(guest)
    await closed_with(guest)
    return guest, answer


async def full_room(url):
    """A host and its guest, past the joining: both sockets and the room."""
    host_socket, room = await host(url)
    guest, _ = await meet(url, room["code"])
    assert await receive(host_socket) == {"type": "guest"}
    return host_socket, guest, room


class SignallingTest(unittest.TestCase):
    def setUp(self):
        self.service = Service()

    def tearDown(self):
        if self.service.process.poll() is None:
            self.service.stop()

    def stopped(self):
        status, counts = self.service.stop()
        self.assertEqual(status, 0, "the service exits cleanly on SIGTERM")
        return counts

    def test_a_meeting_is_relayed_and_then_forgotten(self):
        url = self.service.url

        async def meeting():
            host_socket, room = await host(url)
            self.assertEqual(room["type"], "room")
            self.assertRegex(room["code"], CODE)
            # Typed in lower case and without the dash.
            guest, joined = await meet(url, room["code"].lower().replace("-", ""))
            self.assertEqual(joined, {"type": "joined"})
            self.assertEqual(await receive(host_socket), {"type": "guest"})

            offer = {"type": "offer", "sdp": "v=0 offer"}
            answer = {"type": "answer", "sdp": "v=0 answer"}
            from_host = {"type": "candidate", "candidate": "candidate:1 1 udp 1 10.0.0.1 5000 typ host",
                         "sdpMid": "0", "sdpMLineIndex": 0}
            from_guest = {"type": "candidate", "candidate": "", "sdpMid": None, "sdpMLineIndex": None}
            await send(host_socket, offer)
            await send(host_socket, from_host)
            self.assertEqual(await receive(guest), offer)
            self.assertEqual(await receive(guest), from_host)
            await send(guest, answer)
            await send(guest, from_guest)
            self.assertEqual(await receive(host_socket), answer)
            self.assertEqual(await receive(host_socket), from_guest)

            await send(host_socket, {"type": "done"})
            await send(guest, {"type": "done"})
            self.assertEqual(await closed_with(host_socket), 1000)
            self.assertEqual(await closed_with(guest), 1000)

            late, refused = await meet(url, room["code"])
            self.assertEqual(refused, {"type": "error", "reason": "unknown-room"})
            await closed_with(late)

        run(meeting())
        counts = self.stopped()
        self.assertEqual(counts["meetings"], 1)
        self.assertEqual(counts["bad"], 0)

    def test_a_player_leaving_ends_the_room(self):
        url = self.service.url

        async def leaving():
            # A guest that gives up before the two have met: the host hears at once.
            host_socket, guest, room = await full_room(url)
            await guest.close()
            self.assertEqual(await receive(host_socket), {"type": "error", "reason": "left"})
            self.assertEqual(await closed_with(host_socket), 1000)
            # Neither a second guest nor the first one again.
            again, refused = await meet(url, room["code"])
            self.assertEqual(refused["reason"], "unknown-room")
            await closed_with(again)

            # A room whose host left before any guest is gone too.
            host_socket, room = await host(url)
            await host_socket.close()
            await asyncio.sleep(0.1)
            late, refused = await meet(url, room["code"])
            self.assertEqual(refused["reason"], "unknown-room")
            await closed_with(late)

        run(leaving())

    def test_codes_that_are_refused(self):
        url = self.service.url

        async def refusals():
            host_socket, room = await host(url)
            taken, _ = await meet(url, room["code"])
            cases = [
                ("a code nobody has", "ZZZZZ-ZZZZZ" if room["code"] != "ZZZZZ-ZZZZZ" else "22222-22222"),
                ("a code of the wrong length", room["code"][:-1]),
                ("a code with a letter outside the alphabet", "I" + room["code"][1:]),
            ]
            for what, code in cases:
                with self.subTest(what):
                    socket, answer = await meet(url, code)
                    self.assertEqual(answer, {"type": "error", "reason": "unknown-room"})
                    await closed_with(socket)
            with self.subTest("a room that already has its guest"):
                socket, answer = await meet(url, room["code"])
                self.assertEqual(answer, {"type": "error", "reason": "room-full"})
                await closed_with(socket)
            await taken.close()
            await host_socket.close()

        run(refusals())
        self.assertEqual(self.stopped()["unknown codes"], 4)

    def test_a_room_expires(self):
        self.service.stop()
        self.service = Service("--room-seconds", "1")
        url = self.service.url

        async def expiry():
            host_socket, room = await host(url)
            self.assertEqual(room["seconds"], 1)
            self.assertEqual(await receive(host_socket), {"type": "error", "reason": "expired"})
            await closed_with(host_socket)
            late, refused = await meet(url, room["code"])
            self.assertEqual(refused["reason"], "unknown-room")
            await closed_with(late)

        run(expiry())
        self.assertEqual(self.stopped()["expired"], 1)

    def test_caps_per_address(self):
        url = self.service.url

        async def caps():
            sockets = [await websockets.connect(url) for _ in range(8)]
            ninth = await websockets.connect(url)
            self.assertEqual(await closed_with(ninth), 1013, "a ninth connection from one address")
            for socket in sockets[:4]:
                await send(socket, {"type": "host"})
                self.assertEqual((await receive(socket))["type"], "room")
            await send(sockets[4], {"type": "host"})
            self.assertEqual(await receive(sockets[4]), {"type": "error", "reason": "busy"},
                             "a fifth room from one address")
            self.assertEqual(await closed_with(sockets[4]), 1013)
            # A room given up frees its place.
            await sockets[0].close()
            await asyncio.sleep(0.1)
            await send(sockets[5], {"type": "host"})
            self.assertEqual((await receive(sockets[5]))["type"], "room")
            for socket in sockets:
                await socket.close()

        run(caps())
        self.assertEqual(self.stopped()["refused"], 2)

    def test_no_path_between_the_two_is_told_to_both(self):
        url = self.service.url

        async def unreachable():
            host_socket, guest, _ = await full_room(url)
            await send(guest, {"type": "unreachable"})
            for socket in (host_socket, guest):
                self.assertEqual(await receive(socket), {"type": "error", "reason": "unreachable"})
                self.assertEqual(await closed_with(socket), 1000)

        run(unreachable())

    def test_limits_over_time(self):
        # Each from an address of its own on the loopback network; a bucket
        # of two rooms and two tries per address, five tries of all together.
        self.service.stop()
        self.service = Service("--rooms-burst", "2", "--joins-burst", "2", "--joins-per-second", "5")
        url = self.service.url
        connect = lambda n: websockets.connect(url, local_addr=(f"127.0.0.{n}", 0))

        async def over_time():
            rooms = []
            for _ in range(2):
                socket = await connect(2)
                await send(socket, {"type": "host"})
                rooms.append((socket, await receive(socket)))
            # Not open at once (each host left): made one after another.
            await rooms[0][0].close()
            third = await connect(2)
            await send(third, {"type": "host"})
            self.assertEqual(await receive(third), {"type": "error", "reason": "slow-down"}, "a third room at once")
            self.assertEqual(await closed_with(third), 1013)
            # Another address still makes its room.
            other, room = await connect(3), None
            await send(other, {"type": "host"})
            room = await receive(other)
            self.assertEqual(room["type"], "room")

            # Two wrong codes from one address, then even the right one waits.
            for _ in range(2):
                socket, answer = await meet_from(connect(4), "ZZZZZ-ZZZZZ")
                self.assertEqual(answer["reason"], "unknown-room")
            socket, answer = await meet_from(connect(4), room["code"])
            self.assertEqual(answer, {"type": "error", "reason": "slow-down"}, "the right code after the burst")
            # All addresses together: two more from each of two addresses, and
            # the fifth try of the second passes no more.
            answers = []
            for n in (5, 5, 6, 6):
                _, answer = await meet_from(connect(n), "ZZZZZ-ZZZZZ")
                answers.append(answer["reason"])
            self.assertEqual(answers[:2], ["unknown-room", "unknown-room"])
            self.assertIn("slow-down", answers[2:], "over the tries of all addresses in a second")
            for socket, _ in rooms:
                await socket.close()
            await other.close()

        run(over_time())
        self.assertGreaterEqual(self.stopped()["slowed"], 3)

    def test_turn_credentials_come_with_the_room(self):
        import base64
        import hashlib
        import hmac
        import tempfile
        import time
        secret = b"a shared secret of the test's own"
        plain = ["turn:127.0.0.1:32478?transport=udp", "turn:127.0.0.1:32478?transport=tcp"]
        # Without and with TURN over TLS.
        cases = (((), plain), (("--turn-tls-port", "35349"), plain + ["turns:127.0.0.1:35349?transport=tcp"]))
        for options, urls in cases:
            with self.subTest(options=options), tempfile.NamedTemporaryFile() as file:
                file.write(secret + b"\n")
                file.flush()
                self.service.stop()
                self.service = Service("--turn-secret-file", file.name, "--turn-port", "32478", *options)
                url = self.service.url

                async def credentials():
                    host_socket, room = await host(url)
                    guest, joined = await meet(url, room["code"])
                    for what, said in (("the host's room", room), ("the guest's", joined)):
                        with self.subTest(what):
                            stun, turn = said["iceServers"]
                            self.assertEqual(stun, {"urls": ["stun:127.0.0.1:32478"]})
                            self.assertEqual(turn["urls"], urls)
                            ends = int(turn["username"])
                            self.assertTrue(time.time() + 600 < ends <= time.time() + 600 + 3600 + 5, ends)
                            expected = base64.b64encode(hmac.new(secret, turn["username"].encode(),
                                                                 hashlib.sha1).digest())
                            self.assertEqual(turn["credential"], expected.decode())
                    for socket in (host_socket, guest):
                        await socket.close()

                run(credentials())
                status, _ = self.service.stop()
                self.assertEqual(status, 0)
                self.assertIn("with TURN", self.service.output)
                self.assertNotIn("shared secret", self.service.output)

    def test_a_named_address_counts_only_behind_a_proxy(self):
        # Nine connections from this machine, each naming another address.
        def named(n):
            return websockets.connect(self.service.url, extra_headers={"X-Real-IP": f"192.0.2.{n}"})

        async def nine():
            sockets = [await named(n) for n in range(8)]
            ninth = await named(8)
            try:
                await asyncio.wait_for(ninth.recv(), 0.5)
            except websockets.ConnectionClosed:
                pass
            except asyncio.TimeoutError:
                pass
            code = ninth.close_code
            for socket in sockets + [ninth]:
                await socket.close()
            return code

        self.assertEqual(run(nine()), 1013, "without --behind-proxy a player names no address of its own")
        self.service.stop()
        self.service = Service("--behind-proxy")
        self.assertIsNone(run(nine()), "behind the proxy each named address counts for itself")

    def test_addresses_are_counted_by_their_network(self):
        sys.path.insert(0, os.path.dirname(SERVICE))
        import signalling
        cases = [("192.0.2.7", "192.0.2.7"), ("::ffff:192.0.2.7", "192.0.2.7"),
                 ("2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"), ("2001:db8:1:2:bbbb::9", "2001:db8:1:2::/64"),
                 ("not an address", "not an address")]
        for address, counted in cases:
            self.assertEqual(signalling.address_key(address), counted, address)

    def test_bad_messages_are_dropped_and_counted(self):
        url = self.service.url
        bad = [
            ("not JSON", "{type: host"),
            ("a JSON array", '["host"]'),
            ("no type", "{}"),
            ("an unknown type", '{"type": "shout"}'),
            ("a field too many", '{"type": "host", "name": "x"}'),
            ("a missing field", '{"type": "join"}'),
            ("a code that is not text", '{"type": "join", "code": 12345}'),
            ("an offer outside a room", '{"type": "offer", "sdp": "v=0"}'),
            ("an SDP that is not text", '{"type": "offer", "sdp": ["v=0"]}'),
            ("an SDP over its limit", json.dumps({"type": "offer", "sdp": "x" * 13000})),
            ("a line index that is a boolean",
             '{"type": "candidate", "candidate": "c", "sdpMid": "0", "sdpMLineIndex": true}'),
            ("a line index out of range",
             '{"type": "candidate", "candidate": "c", "sdpMid": "0", "sdpMLineIndex": 9999}'),
            ("binary data", b'{"type": "host"}'),
        ]

        async def dropping():
            # Four bad messages leave the connection working; the fifth closes it.
            for start in range(0, len(bad), 4):
                socket = await websockets.connect(url)
                for what, raw in bad[start:start + 4]:
                    await socket.send(raw)
                socket_room = None
                with self.subTest(", ".join(what for what, _ in bad[start:start + 4])):
                    await send(socket, {"type": "host"})
                    socket_room = await receive(socket)
                    self.assertEqual(socket_room["type"], "room")
                await socket.close()

            socket = await websockets.connect(url)
            for _ in range(5):
                await socket.send("nonsense")
            self.assertEqual(await closed_with(socket), 1008, "five bad messages")

            # Over the size limit the socket closes at once.
            socket = await websockets.connect(url, max_size=None)
            await socket.send(json.dumps({"type": "offer", "sdp": "x" * 20000}))
            self.assertEqual(await closed_with(socket), 1009, "a message over 16 KB")

            # The guest may not offer, nor the host answer.
            host_socket, guest, room = await full_room(url)
            await send(guest, {"type": "offer", "sdp": "v=0"})
            await send(host_socket, {"type": "answer", "sdp": "v=0"})
            await send(host_socket, {"type": "offer", "sdp": "v=0 real"})
            self.assertEqual(await receive(guest), {"type": "offer", "sdp": "v=0 real"})

            # And the service still serves.
            fresh, room = await host(url)
            self.assertRegex(room["code"], CODE)
            for socket in (host_socket, guest, fresh):
                await socket.close()

        run(dropping())
        counts = self.stopped()
        self.assertEqual(counts["bad"], len(bad) + 5 + 2)

    def test_the_message_checker_takes_any_text(self):
        # Seeded mutations of well-formed messages, and texts built to hurt:
        # the checker never raises, and whatever it takes has the fields of
        # its type and nothing more.
        sys.path.insert(0, os.path.dirname(SERVICE))
        import signalling
        import random
        rng = random.Random(1)
        seeds = [json.dumps(m) for m in (
            {"type": "host"}, {"type": "join", "code": "ABCDE-FGHJK"}, {"type": "offer", "sdp": "v=0"},
            {"type": "answer", "sdp": "v=0"}, {"type": "done"},
            {"type": "candidate", "candidate": "candidate:1 1 udp 1 10.0.0.1 9 typ host", "sdpMid": "0",
             "sdpMLineIndex": 0})]
        hostile = ["[" * 8000 + "]" * 8000, '{"a":' * 5000 + "1" + "}" * 5000, "\ud800", '"\ud800"',
                   '{"type": "join", "code": 1e999}', '{"type": "candidate", "candidate": "", "sdpMid": null,'
                   ' "sdpMLineIndex": true}', "", "null", "1" * 20000]
        for text in hostile:
            self.assertIsNone(signalling.parse_message(text), text[:40])
        alphabet = '{}[]":,\\ 0123456789-.eE tfnulrsaype'
        for _ in range(20000):
            text = list(rng.choice(seeds))
            for _ in range(rng.randint(1, 4)):
                at = rng.randrange(len(text) + 1)
                kind = rng.random()
                if kind < 0.4 and text:
                    del text[min(at, len(text) - 1)]
                elif kind < 0.8:
                    text.insert(at, rng.choice(alphabet))
                else:
                    text[at:at] = rng.choice(seeds)
            message = signalling.parse_message("".join(text))
            if message is not None:
                fields = signalling.MESSAGE_FIELDS[message["type"]]
                self.assertEqual(set(message), set(fields) | {"type"})
                for name, check in fields.items():
                    self.assertTrue(check(message[name]))

    def test_a_flood_is_cut(self):
        url = self.service.url

        async def flood():
            host_socket, guest, room = await full_room(url)
            candidate = {"type": "candidate", "candidate": "c", "sdpMid": "0", "sdpMLineIndex": 0}
            try:
                for _ in range(300):
                    await send(host_socket, candidate)
            except websockets.ConnectionClosed:
                pass
            self.assertEqual(await closed_with(host_socket), 1008)
            # The guest got the first burst, then its room went with the host.
            relayed = 0
            try:
                while True:
                    await asyncio.wait_for(guest.recv(), STEP)
                    relayed += 1
            except websockets.ConnectionClosed:
                pass
            self.assertGreater(relayed, 0)
            self.assertLess(relayed, 300)

        run(flood())
        self.assertEqual(self.stopped()["floods"], 1)


if __name__ == "__main__":
    unittest.main()
