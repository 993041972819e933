#!/usr/bin/env python3
"""Draws the application icon: one 256 x 256 image in 32-bit colour.

The image is a rounded blue tile with a white "Q"; edges are anti-aliased from
signed distances. It is stored as a PNG inside the .ico container, which every
supported Windows version reads. Run it again after changing the drawing:

    python3 make_icon.py app_icon.ico
"""
import math
import struct
import sys
import zlib

SIZE = 256


def rounded_box(x, y, cx, cy, half, radius):
    qx = abs(x - cx) - (half - radius)
    qy = abs(y - cy) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - radius


def ring(x, y, cx, cy, radius, half_width):
    return abs(math.hypot(x - cx, y - cy) - radius) - half_width


def capsule(x, y, ax, ay, bx, by, radius):
    px, py = x - ax, y - ay
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t) - radius


def coverage(distance):
    return max(0.0, min(1.0, 0.5 - distance))


def pixel(x, y):
    # Sample at the pixel's centre.
    sx, sy = x + 0.5, y + 0.5
    tile = coverage(rounded_box(sx, sy, 128, 128, 120, 52))
    if tile <= 0.0:
        return (0, 0, 0, 0)
    t = sy / SIZE
    top, bottom = (58, 123, 233), (31, 64, 160)
    background = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
    glyph = coverage(min(ring(sx, sy, 122, 120, 58, 13),
                         capsule(sx, sy, 128, 140, 192, 190, 14)))
    colour = [background[i] + (255 - background[i]) * glyph for i in range(3)]
    return tuple(int(round(c)) for c in colour) + (int(round(255 * tile)),)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(image):
    directory = struct.pack("<HHH", 0, 1, 1)
    # Width and height 0 mean 256; one plane, 32 bits per pixel.
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app_icon.ico"
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(ico(png(SIZE, SIZE, rows)))


if __name__ == "__main__":
    main()
