#!/usr/bin/env python3
"""Writes web/icons/: the icons the web app manifest names, for a phone's home screen.

A car sliding out of a curve, leaving two tyre marks, on the game's dark theme colour. Drawn
from signed distances, so every size is sharp and smoothly edged without supersampling:
  icon-192.png, icon-512.png   "any" purpose: a rounded square, transparent corners
  maskable-512.png             "maskable": full bleed, the drawing inside the central 80 % circle
                               that launchers may cut to any shape
  apple-touch-icon.png         180 px, full bleed (that launcher rounds the corners itself)

Python standard library only. Deterministic: the same script writes the same bytes.
"""
import math
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "web" / "icons"

BACKGROUND = (0x14, 0x18, 0x1F)  # the manifest's background_color and theme_color
MARK = (0x5A, 0x60, 0x6E)
BODY = (0xFF, 0x6A, 0x1F)
GLASS = (0x1E, 0x2A, 0x3A)

# The drawing in unit coordinates: (0, 0) top left, (1, 1) bottom right, within the safe circle.
ARC_CENTRE = (0.30, 0.78)
ARC_RADII = (0.36, 0.50)  # the two tyre marks
ARC_WIDTH = 0.035
ARC_FROM, ARC_TO = math.radians(-95), math.radians(-8)
CAR_CENTRE = (0.70, 0.50)
CAR_HALF = (0.12, 0.21)  # half width, half length
CAR_ANGLE = math.radians(-35)  # nose pointing into the slide


def rounded_box(px, py, cx, cy, hx, hy, radius, angle):
    """Signed distance to a rounded rectangle centred on (cx, cy), turned by angle."""
    dx, dy = px - cx, py - cy
    c, s = math.cos(angle), math.sin(angle)
    x, y = abs(c * dx + s * dy), abs(-s * dx + c * dy)
    qx, qy = x - hx + radius, y - hy + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def arc(px, py, radius):
    """Signed distance to a stroke of ARC_WIDTH along the circle of radius between the angles."""
    dx, dy = px - ARC_CENTRE[0], py - ARC_CENTRE[1]
    a = math.atan2(dy, dx)
    if ARC_FROM <= a <= ARC_TO:
        return abs(math.hypot(dx, dy) - radius) - ARC_WIDTH / 2
    ends = [(ARC_CENTRE[0] + radius * math.cos(t), ARC_CENTRE[1] + radius * math.sin(t))
            for t in (ARC_FROM, ARC_TO)]
    return min(math.hypot(px - ex, py - ey) for ex, ey in ends) - ARC_WIDTH / 2


def blend(under, over, alpha):
    return tuple(u + (o - u) * alpha for u, o in zip(under, over))


def coverage(distance, pixel):
    return min(max(0.5 - distance / pixel, 0.0), 1.0)


def draw(size, full_bleed, scale):
    """RGBA rows of one icon; scale shrinks the drawing about the centre (the safe zone)."""
    pixel = 1.0 / size
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            u, v = (i + 0.5) * pixel, (j + 0.5) * pixel
            x, y = 0.5 + (u - 0.5) / scale, 0.5 + (v - 0.5) / scale
            p = pixel / scale
            colour = BACKGROUND
            for radius in ARC_RADII:
                colour = blend(colour, MARK, coverage(arc(x, y, radius), p))
            body = rounded_box(x, y, *CAR_CENTRE, *CAR_HALF, 0.06, CAR_ANGLE)
            colour = blend(colour, BODY, coverage(body, p))
            glass = rounded_box(x, y, *CAR_CENTRE, CAR_HALF[0] * 0.72, CAR_HALF[1] * 0.38, 0.03,
                                CAR_ANGLE)
            colour = blend(colour, GLASS, coverage(glass, p))
            alpha = 1.0
            if not full_bleed:
                alpha = coverage(rounded_box(u, v, 0.5, 0.5, 0.5, 0.5, 0.18, 0.0), pixel)
            row += bytes(round(c) for c in colour) + bytes([round(alpha * 255)])
        rows.append(bytes(row))
    return rows


def png(width, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


ICONS = [  # file, size, full bleed, drawing scale
    ("icon-192.png", 192, False, 0.92),
    ("icon-512.png", 512, False, 0.92),
    ("maskable-512.png", 512, True, 0.78),
    ("apple-touch-icon.png", 180, True, 0.86),
]


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name, size, full_bleed, scale in ICONS:
        (OUT / name).write_bytes(png(size, draw(size, full_bleed, scale)))
        print(f"make_icons: web/icons/{name} ({size} x {size})")


if __name__ == "__main__":
    main()
