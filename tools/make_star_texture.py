#!/usr/bin/env python3
"""Writes assets/textures/ui/star.png: the results panel's star, a five-pointed star in white
with a darker rim (the Image's colour tints it), on a clear background with smoothed edges.

Python standard library only. Deterministic: the same script writes the same bytes.
"""
import math
import pathlib
import struct
import zlib

SIZE = 128
OUTER, INNER = 0.48, 0.20  # radii, as shares of the side
RIM = 0.035  # the darker band inside the edge, as a share of the side
SAMPLES = 4  # per pixel along each axis, for the edge's coverage


def corners():
    pts = []
    for i in range(10):
        a = i * math.pi / 5
        r = OUTER if i % 2 == 0 else INNER
        # A point up; image rows run down, so y is flipped.
        pts.append((0.5 + r * math.sin(a), 0.52 - r * math.cos(a)))
    return pts


def inside(pts, x, y):
    hit = False
    for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def edge_distance(pts, x, y):
    best = 1.0
    for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - x0 - t * dx, y - y0 - t * dy))
    return best


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    head = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    pts = corners()
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            cover, shade = 0, 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / SIZE
                    y = (py + (sy + 0.5) / SAMPLES) / SIZE
                    if inside(pts, x, y):
                        cover += 1
                        shade += 0.62 if edge_distance(pts, x, y) < RIM else 1.0
            level = round(255 * shade / cover) if cover else 255
            row += [level, level, level, round(255 * cover / (SAMPLES * SAMPLES))]
        rows.append(row)
    out = pathlib.Path(__file__).resolve().parent.parent / "assets" / "textures" / "ui" / "star.png"
    out.write_bytes(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
