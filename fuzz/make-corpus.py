#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora: small valid files of each format."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def pcx(data, lines=200, bytes_per_line=320, y_min=0):
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 8])
    struct.pack_into("<HHHH", header, 4, 0, y_min, 319, y_min + lines - 1)
    struct.pack_into("<H", header, 66, bytes_per_line)
    palette = bytes((i * 7) & 0xFF for i in range(768))
    return bytes(header) + bytes(data) + bytes([12]) + palette


def one_colour_line(colour, width=320):
    out = []
    while width > 0:
        n = min(63, width)
        out += [0xC0 | n, colour]
        width -= n
    return out


# A full picture, mostly one colour, with a striped band of single bytes.
picture = []
for y in range(200):
    if 90 <= y < 92:
        line = [(x + y) % 0xC0 for x in range(320)]
        picture += line
    else:
        picture += one_colour_line(y // 20 + 1)
write("fuzz_pcx", "picture.pcx", pcx(picture))
# Runs crossing line ends, a run of length 0, a run of 63, a short block.
write("fuzz_pcx", "crossing.pcx", pcx([0xC6, 7, 1, 2, 3, 4, 0xC0, 9, 0xFF, 3], lines=3, bytes_per_line=4))
write("fuzz_pcx", "empty-data.pcx", pcx([], lines=1, bytes_per_line=1))
write("fuzz_pcx", "truncated-run.pcx", pcx([1, 2, 0xC5], lines=2, bytes_per_line=8, y_min=7))

# BOO files of the game's sizes.
for name, w, h in [("block", 10, 13), ("clock", 9, 11), ("referee", 27, 33), ("paddle", 30, 8), ("ball6", 10, 10)]:
    write("fuzz_boo", name + ".boo", [0x12, 0x34] + [(x * 7 + y * 13) & 0xFF for y in range(h) for x in range(w)])
write("fuzz_boo", "short.boo", [0, 0, 1, 2, 3])

# A font of 51 glyphs with a text at its start.
text = b"\x10\x00\x20\x00\x0f" + "ÄÖÅ 5:00 MAALI!! PELAAJA1 abc".encode("cp437")
font = bytearray(51 * 48)
for k in range(51):
    for y in range(8):
        for x in range(6):
            font[48 * k + 6 * y + x] = 0 if (x + y + k) % 3 == 0 else 1
font[: len(text)] = text
write("fuzz_font", "font.jee", font)
write("fuzz_font", "text-only", b"\x38\x01\xc4\x00\x8f" + b"W" * 70)
# Online messages and frame packets (src/net/protocol.cpp): the magic, the
# version and the kind; a frame packet's frames as LEB128 numbers.
def varint(v):
    out = []
    while True:
        low = v & 0x7F
        v >>= 7
        out.append(low | 0x80 if v else low)
        if not v:
            return out


def zigzag(v):
    return varint((-v - 1) * 2 + 1 if v < 0 else v * 2)


def frame_packet(current, first, inputs, ack, stamp, echo, checksum_frame=-1, checksum=0):
    out = [0xB7, 1, 0x46] + varint(current + 1) + zigzag(first - current)
    out.append(len(inputs) | (0x80 if checksum_frame >= 0 else 0))
    bits, held = 0, 0
    for i in inputs:
        bits |= i << held
        held += 6
        while held >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            held -= 8
    if held:
        out.append(bits)
    out += zigzag(ack - current) + list(struct.pack("<HH", stamp, echo))
    if checksum_frame >= 0:
        out += zigzag(current - checksum_frame) + list(struct.pack("<I", checksum))
    return out


name = "PELAAJA1".encode("cp437")
hello = [0xB7, 1, 1, 1] + list(struct.pack("<II", 0x12345678, 99)) + [60, 2, 1, 1, 1, 1, 1, len(name)] + list(name)
write("fuzz_net", "hello", hello)
write("fuzz_net", "hello-v2", [0xB7, 2, 1, 0, 0, 0])
write("fuzz_net", "refuse", [0xB7, 1, 2, 3])
write("fuzz_net", "shop", [0xB7, 1, 3, 12])
write("fuzz_net", "arena", [0xB7, 1, 4, 2])
write("fuzz_net", "resume", [0xB7, 1, 5])
write("fuzz_net", "leave", [0xB7, 1, 6])
write("fuzz_net", "packet-first", frame_packet(-1, 2, [0, 0, 1], 1, 100, 0))
write("fuzz_net", "packet-typical", frame_packet(12345, 12344, [1, 0x11, 0x3F, 0x20], 12340, 4321, 65000, 12299, 0x89ABCDEF))
write("fuzz_net", "packet-full", frame_packet(500, 490, [(k * 13) & 0x3F for k in range(32)], 495, 7, 3, 479, 0x01020304))
# A session's input: a byte of setup, then packets split by 0xff, each
# followed by three frames; the other side's inputs come in order.
session = [0x04]
for k in range(12):
    session += frame_packet(3 * k, 2 + 3 * k, [(k * 5) & 0x3F] * 3 + ([0x20] if k == 6 else []), 3 * k + 1, 16 * k + 1, 16 * k)
    session.append(0xFF)
write("fuzz_net", "session", session)


def datagram(channel, kind, payload):
    """The link fuzzer's record: channel, kind (0 reliable, 1 unsequenced, 2 unreliable), size, bytes."""
    return [channel, kind] + list(struct.pack("<H", len(payload))) + list(payload)


# An empty reliable message among good ones, and an empty frame.
write("fuzz_link", "empty-reliable", datagram(1, 0, b"") + datagram(1, 0, b"abc") + datagram(0, 1, b""))
write("fuzz_link", "frames-and-messages", datagram(0, 1, bytes(range(40))) + datagram(1, 0, b"hello") +
      datagram(0, 2, b"x" * 1200) + datagram(1, 0, b"y" * 1200))
sys.exit(0)
