#!/usr/bin/python3
"""How many open rooms one signalling service (web/signalling.py) holds,
and what each costs: on loopback, hosts from many addresses of 127.0.0.0/8
(at most four open rooms each, as the service allows) open ROOMS rooms and
hold them; the service's resident memory before and after gives the memory
per room. Then one address guesses codes as fast as it can for a while: the
tries the service answers per second.

    bench/signalling_load.py [ROOMS]     (default 10000)

Prints the figures; exits 1 if fewer rooms than asked were held.
"""

import asyncio
import json
import os
import re
import resource
import subprocess
import sys
import time

import websockets

SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "signalling.py")
PER_ADDRESS = 4


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))


def source(n):
    """The n-th host address: 127.1.0.1 onwards."""
    return f"127.1.{n // 250}.{n % 250 + 1}"


async def open_rooms(url, count):
    async def one(n):
        socket = await websockets.connect(url, local_addr=(source(n // PER_ADDRESS), 0), open_timeout=30,
                                          ping_interval=None, compression=None)
        await socket.send(json.dumps({"type": "host"}))
        answer = json.loads(await asyncio.wait_for(socket.recv(), 30))
        if answer.get("type") != "room":
            await socket.close()
            return None
        return socket

    held = []
    for start in range(0, count, 500):
        held += [s for s in await asyncio.gather(*(one(n) for n in range(start, min(count, start + 500))),
                                                 return_exceptions=True) if not isinstance(s, (BaseException, type(None)))]
    return held


async def guess(url, seconds):
    """Tries codes from one address for seconds: answered tries, and how many slowed."""
    answered = slowed = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        socket = await websockets.connect(url, local_addr=("127.2.0.1", 0), compression=None)
        await socket.send(json.dumps({"type": "join", "code": "ZZZZZ-ZZZZZ"}))
        try:
            reason = json.loads(await asyncio.wait_for(socket.recv(), 5)).get("reason")
        except websockets.ConnectionClosed:
            reason = None
        await socket.close()
        if reason == "unknown-room":
            answered += 1
        elif reason == "slow-down":
            slowed += 1
    return answered, slowed


async def main(rooms):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    service = subprocess.Popen([sys.executable, SERVICE, "0", "--max-rooms", str(rooms + 100),
                                "--max-connections", str(rooms + 1000)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = service.stdout.readline()
    port = re.search(r":(\d+)", line).group(1)
    url = f"ws://127.0.0.1:{port}/"
    try:
        await asyncio.sleep(0.5)
        before = resident_kib(service.pid)
        started = time.monotonic()
        held = await open_rooms(url, rooms)
        took = time.monotonic() - started
        await asyncio.sleep(1)
        after = resident_kib(service.pid)
        print(f"rooms held: {len(held)} of {rooms} asked, made in {took:.1f} s")
        print(f"service memory: {before / 1024:.1f} MiB before, {after / 1024:.1f} MiB with the rooms: "
              f"{(after - before) * 1024 / max(1, len(held)) / 1024:.1f} KiB per room")
        answered, slowed = await guess(url, 10)
        print(f"code guesses from one address in 10 s: {answered} answered, {slowed} told to slow down "
              f"({answered / 10:.1f} answered per second)")
        await asyncio.gather(*(s.close() for s in held), return_exceptions=True)
        return len(held) >= rooms
    finally:
        service.terminate()
        service.communicate(timeout=10)


if __name__ == "__main__":
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
    sys.exit(0 if asyncio.run(main(count)) else 1)
