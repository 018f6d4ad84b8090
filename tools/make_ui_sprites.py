#!/usr/bin/env python3
"""Draws the UI's shape sprites into assets/sprites/ui/ (white, so images tint them):
circle.png, a smooth disc that also serves sliced rounded rectangles and pills (border 64);
shadow.png, a soft disc for drop shadows (border 64); ring.png, a thin circle outline."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sprites", "ui")


def write_png(path, size, alpha_at):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            a = max(0.0, min(1.0, alpha_at(x + 0.5, y + 0.5)))
            rows += bytes((255, 255, 255, int(a * 255 + 0.5)))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def disc(size, radius, edge=1.0):
    c = size / 2
    return lambda x, y: (radius - math.hypot(x - c, y - c)) / edge + 0.5


def shadow(size):
    c = size / 2
    def a(x, y):
        d = math.hypot(x - c, y - c) / c
        return 0.0 if d >= 1 else (1 - d) ** 2 * 0.9 + 0.1 * (1 - d)
    return a


def ring(size, radius, width):
    c = size / 2
    return lambda x, y: (width / 2 - abs(math.hypot(x - c, y - c) - radius)) + 0.5


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "circle.png"), 128, disc(128, 63))
    write_png(os.path.join(OUT, "shadow.png"), 128, shadow(128))
    write_png(os.path.join(OUT, "ring.png"), 128, ring(128, 56, 10))
