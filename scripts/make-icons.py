#!/usr/bin/env python3
"""Draws the page's home-screen icons into platform/backend/web/page/ as PNG files.

The game in one picture, in its own palette: the sky's gradient, the neutral track running to the
horizon, and a crowd of five runners in the five crowd colours on it. Shapes with soft edges, from the
standard library alone, so anyone can remake or retouch them:
    python3 scripts/make-icons.py             # writes icon-192.png and icon-512.png
The output is the same on every run; the files are committed. The picture fills the whole square (the
manifest offers it as "maskable" too): everything that matters sits inside the middle 80 %.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "backend", "web", "page")

SKY_TOP = (0x8E, 0xC9, 0xFF)
SKY_HORIZON = (0xE8, 0xF4, 0xFF)
GROUND = (0x8A, 0x7F, 0x73)
TRACK = (0xF2, 0xEE, 0xE8)
TRACK_EDGE = (0xC9, 0xC2, 0xB8)
CROWD = [(0x3D, 0x7B, 0xFF), (0xFF, 0x4A, 0x4A), (0xFF, 0xD2, 0x3F), (0x3D, 0xDC, 0x84), (0xA2, 0x5C, 0xFF)]
OUTLINE = (0x14, 0x16, 0x1F)

HORIZON = 0.40  # of the height, from the top


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def coverage(distance, pixel):
    """How much of a pixel a shape covers, from the signed distance of its centre to the edge."""
    return min(1.0, max(0.0, 0.5 - distance / pixel))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


# The runners, back to front: where each stands on the track (x across, y down the picture) and its size.
RUNNERS = [(0.50, 0.56, 0.060, 4), (0.38, 0.63, 0.070, 0), (0.62, 0.63, 0.070, 2), (0.30, 0.74, 0.082, 3),
           (0.70, 0.74, 0.082, 1)]


def track_half_width(y):
    """Half the track's width at height y (0 top, 1 bottom): a point at the horizon, wide at the bottom."""
    return 0.03 + (y - HORIZON) / (1 - HORIZON) * 0.40


def shade(x, y, pixel):
    """The colour at (x, y), both 0..1 over the square."""
    if y < HORIZON:
        colour = mix(SKY_TOP, SKY_HORIZON, y / HORIZON)
    else:
        colour = mix(GROUND, (0x6E, 0x8F, 0x4E), min(1.0, (y - HORIZON) / 0.1))
    if y >= HORIZON - pixel:
        half = track_half_width(max(y, HORIZON))
        edge = abs(x - 0.5) - half
        ground_line = HORIZON - y
        colour = mix(colour, TRACK_EDGE, coverage(max(edge, ground_line), pixel))
        colour = mix(colour, TRACK, coverage(max(edge + 0.018 * (y - HORIZON + 0.2), ground_line), pixel))
    for rx, ry, size, hue in RUNNERS:
        body_top, body_bottom = ry - size * 0.9, ry + size * 0.55
        head_y = ry - size * 1.85
        # A capsule for the body, then a disc for the head over it, each with a dark rim.
        body = segment_distance(x, y, rx, body_top, rx, body_bottom) - size * 0.55
        head = math.hypot(x - rx, y - head_y) - size * 0.6
        for shape in (body, head):
            colour = mix(colour, OUTLINE, coverage(shape - size * 0.12, pixel))
            colour = mix(colour, CROWD[hue], coverage(shape, pixel))
        # A light on the head's upper left.
        shine = math.hypot(x - (rx - size * 0.2), y - (head_y - size * 0.2)) - size * 0.16
        colour = mix(colour, mix(CROWD[hue], (255, 255, 255), 0.45), coverage(shine, pixel))
    return colour


def png(size):
    pixel = 1.0 / size
    rows = []
    for j in range(size):
        row = bytearray([0])  # no filter
        y = (j + 0.5) / size
        for i in range(size):
            r, g, b = shade((i + 0.5) / size, y, pixel)
            row += bytes((round(r), round(g), round(b)))
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + chunk(b"IEND", b""))


def main():
    for size in (192, 512):
        path = os.path.join(OUT, f"icon-{size}.png")
        with open(path, "wb") as f:
            f.write(png(size))
        print(f"wrote {os.path.relpath(path)} ({os.path.getsize(path)} bytes)")


if __name__ == "__main__":
    main()
