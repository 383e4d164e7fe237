#!/usr/bin/env python3
"""Writes the garage's palette textures: 27 body and 27 rim paints as 64 x 64 PNGs under
assets/textures/paint/ (solid colours, metallics, two-tone, racing stripes, carbon, camouflage,
flames, checks and pinstripes). Pure Python; the same files every run."""
import colorsys
import math
import pathlib
import random
import struct
import zlib

SIZE = 64
OUT = pathlib.Path(__file__).resolve().parent.parent / "assets" / "textures" / "paint"
STYLES = ["solid", "metallic", "twotone", "stripes", "carbon", "camo", "flames", "check", "pinstripe"]


def png(path, pixels):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rgb(h, s, v):
    return tuple(int(255 * max(0.0, min(1.0, c))) for c in colorsys.hsv_to_rgb(h % 1.0, s, v))


def paint(style, hue, sat, val, rng):
    second = rgb(hue + 0.5, sat, val * 0.9)
    base = rgb(hue, sat, val)
    dark = rgb(hue, sat, val * 0.35)
    blobs = [(rng.uniform(0, SIZE), rng.uniform(0, SIZE), rng.uniform(6, 14)) for _ in range(14)]
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if style == "solid":
                c = base
            elif style == "metallic":
                shade = 0.75 + 0.25 * math.sin((x + y) * 0.12) + rng.uniform(-0.06, 0.06)
                c = rgb(hue, sat * 0.8, val * shade)
            elif style == "twotone":
                c = base if y < SIZE // 2 else second
            elif style == "stripes":
                c = (255, 255, 255) if abs(x - SIZE // 2) in range(4, 10) else base
            elif style == "carbon":
                weave = ((x // 4) + (y // 4)) % 2
                c = (40, 40, 44) if weave else (22, 22, 25)
            elif style == "camo":
                k = sum(1 for bx, by, r in blobs if (x - bx) ** 2 + (y - by) ** 2 < r * r) % 3
                c = (base, dark, rgb(hue + 0.08, sat * 0.6, val * 0.6))[k]
            elif style == "flames":
                edge = SIZE * 0.55 + 8 * math.sin(x * 0.45) + 5 * math.sin(x * 0.9 + 1)
                c = rgb(0.02 + 0.1 * (y / SIZE), 1, 1) if y > edge else base
            elif style == "check":
                c = base if ((x // 8) + (y // 8)) % 2 else dark
            else:  # pinstripe
                c = second if x % 12 == 0 else base
            row.append(c)
        rows.append(row)
    return rows


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    rng = random.Random(7)
    for k in range(27):
        style = STYLES[k % len(STYLES)]
        png(OUT / f"body{k}.png", paint(style, k / 27.0, 0.85, 0.95, rng))
        # Rims: metallic greys, golds and bronzes first, then the same styles in quieter tones.
        png(OUT / f"rim{k}.png", paint(style, 0.1 + 0.03 * k, 0.15 + 0.35 * (k % 3) / 2, 0.55 + 0.4 * ((k * 7) % 5) / 4, rng))


if __name__ == "__main__":
    main()
