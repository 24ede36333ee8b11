#!/usr/bin/python3
"""Asks a STUN and TURN server what a page would: its binding (STUN), then a
relay (TURN Allocate) with the short-lived credentials of coturn's shared
secret (use-auth-secret), and once more with a wrong password, which must
be refused.

    turn_probe.py HOST PORT SECRET_FILE

Prints one line per answer and exits 0 when all three are as they should
be, 1 otherwise. Every wait is bounded.
"""

import base64
import hashlib
import hmac
import os
import socket
import struct
import sys
import time

MAGIC = 0x2112A442
BINDING, ALLOCATE = 0x0001, 0x0003
SUCCESS, ERROR = 0x0100, 0x0110
USERNAME, MESSAGE_INTEGRITY, ERROR_CODE = 0x0006, 0x0008, 0x0009
REALM, NONCE, REQUESTED_TRANSPORT = 0x0014, 0x0015, 0x0019
XOR_RELAYED_ADDRESS, XOR_MAPPED_ADDRESS = 0x0016, 0x0020


def attribute(kind, value):
    padding = b"\0" * (-len(value) % 4)
    return struct.pack("!HH", kind, len(value)) + value + padding


def message(method, attributes, key=None):
    transaction = os.urandom(12)
    body = b"".join(attributes)
    if key is not None:
        # The integrity covers the header with the length up to and with it.
        header = struct.pack("!HHI", method, len(body) + 24, MAGIC) + transaction
        digest = hmac.new(key, header + body, hashlib.sha1).digest()
        body += attribute(MESSAGE_INTEGRITY, digest)
    return struct.pack("!HHI", method, len(body), MAGIC) + transaction + body, transaction


def parse(data, transaction):
    if len(data) < 20:
        return None
    kind, length, magic = struct.unpack("!HHI", data[:8])
    if magic != MAGIC or data[8:20] != transaction:
        return None
    attributes, at = {}, 20
    while at + 4 <= 20 + length and at + 4 <= len(data):
        a, n = struct.unpack("!HH", data[at:at + 4])
        attributes[a] = data[at + 4:at + 4 + n]
        at += 4 + n + (-n % 4)
    return kind, attributes


def ask(sock, address, method, attributes, key=None):
    data, transaction = message(method, attributes, key)
    for _ in range(5):
        sock.sendto(data, address)
        deadline = time.monotonic() + 0.5
        while time.monotonic() < deadline:
            sock.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                answer, _ = sock.recvfrom(2048)
            except socket.timeout:
                break
            parsed = parse(answer, transaction)
            if parsed:
                return parsed
    return None


def xor_address(value):
    port = struct.unpack("!H", value[2:4])[0] ^ (MAGIC >> 16)
    ip = struct.unpack("!I", value[4:8])[0] ^ MAGIC
    return f"{socket.inet_ntoa(struct.pack('!I', ip))}:{port}"


def allocate(sock, address, secret, wrong=False):
    """The answer to an Allocate with the credentials a page gets."""
    first = ask(sock, address, ALLOCATE, [attribute(REQUESTED_TRANSPORT, bytes([17, 0, 0, 0]))])
    if not first or first[0] != ALLOCATE | ERROR or REALM not in first[1] or NONCE not in first[1]:
        return None, "no challenge (401 with realm and nonce) to an Allocate without credentials"
    realm, nonce = first[1][REALM], first[1][NONCE]
    username = f"{int(time.time()) + 600}:probe"
    password = base64.b64encode(hmac.new(secret, username.encode(), hashlib.sha1).digest())
    if wrong:
        password = password[::-1]
    key = hashlib.md5(username.encode() + b":" + realm + b":" + password).digest()
    answer = ask(sock, address, ALLOCATE,
                 [attribute(REQUESTED_TRANSPORT, bytes([17, 0, 0, 0])), attribute(USERNAME, username.encode()),
                  attribute(REALM, realm), attribute(NONCE, nonce)], key)
    if not answer:
        return None, "no answer to an Allocate with credentials"
    return answer, None


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[4].strip(), file=sys.stderr)
        return 2
    address = (sys.argv[1], int(sys.argv[2]))
    with open(sys.argv[3], "rb") as f:
        secret = f.read().strip()
    ok = True
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        binding = ask(sock, address, BINDING, [])
        if binding and binding[0] == BINDING | SUCCESS and XOR_MAPPED_ADDRESS in binding[1]:
            print(f"STUN binding: {xor_address(binding[1][XOR_MAPPED_ADDRESS])}")
        else:
            print("STUN binding: no answer")
            ok = False
        answer, problem = allocate(sock, address, secret)
        if answer and answer[0] == ALLOCATE | SUCCESS and XOR_RELAYED_ADDRESS in answer[1]:
            print(f"TURN allocate with the secret's credentials: relay {xor_address(answer[1][XOR_RELAYED_ADDRESS])}")
        else:
            print(f"TURN allocate with the secret's credentials: refused ({problem or hex(answer[0])})")
            ok = False
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        answer, problem = allocate(sock, address, secret, wrong=True)
        if answer and answer[0] == ALLOCATE | ERROR:
            code = answer[1].get(ERROR_CODE, b"\0\0\0\0")
            print(f"TURN allocate with a wrong password: refused ({code[2] * 100 + code[3]})")
        else:
            print(f"TURN allocate with a wrong password: {problem or 'allowed'}")
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
