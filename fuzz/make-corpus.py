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
sys.exit(0)
