#!/usr/bin/env python3
"""Writes the game's sounds to assets/sounds/: mono 16-bit WAV at 22050 Hz.

- star.wav: the pickup chime, two bell tones a fifth apart.
- engine.wav: a seamless engine loop firing at 105 Hz, which is a four-cylinder engine at 3150
  rpm; the game bends its pitch by rpm / 3150 (PlatformAudio::kEngineClipRpm).
- squeal.wav: a seamless tire-squeal loop, band-passed noise with a wavering screech; the game
  sets its volume from how far the rear tires slide.

Seeded, so the files come out the same on every run.
"""
import math
import pathlib
import random
import struct
import wave

RATE = 22050


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.85 / peak
    frames = b"".join(
        struct.pack("<h", max(-32767, min(32767, int(round(s * scale * 32767))))) for s in samples
    )
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def bandpass(samples, centre, q):
    """A two-pole band-pass (constant peak gain) over a list of samples."""
    w0 = 2 * math.pi * centre / RATE
    alpha = math.sin(w0) / (2 * q)
    b0, b2 = alpha, -alpha
    a0, a1, a2 = 1 + alpha, -2 * math.cos(w0), 1 - alpha
    out = []
    x1 = x2 = y1 = y2 = 0.0
    for x in samples:
        y = (b0 * x + b2 * x2 - a1 * y1 - a2 * y2) / a0
        x2, x1 = x1, x
        y2, y1 = y1, y
        out.append(y)
    return out


def looped(samples, length, fade):
    """The first `length` samples with the `fade` after them blended into the start, so the
    end runs into the beginning without a click."""
    out = samples[:length]
    for i in range(fade):
        t = i / fade
        out[i] = samples[length + i] * (1 - t) + out[i] * t
    return out


def star():
    n = int(0.6 * RATE)
    out = [0.0] * n
    # Bell partials: the fundamental and two inharmonic overtones.
    for start, freq in ((0.0, 1318.5), (0.09, 1975.5)):
        s0 = int(start * RATE)
        for i in range(n - s0):
            t = i / RATE
            env = min(1.0, t / 0.003) * math.exp(-t / 0.14)
            v = (math.sin(2 * math.pi * freq * t)
                 + 0.35 * math.sin(2 * math.pi * freq * 2.76 * t) * math.exp(-t / 0.05)
                 + 0.12 * math.sin(2 * math.pi * freq * 5.40 * t) * math.exp(-t / 0.03))
            out[s0 + i] += v * env
    return out


def engine(rng):
    f0 = 105.0  # firing frequency
    period = int(RATE / f0)  # 210 samples: a whole number of them fills the loop
    length = period * 50
    fade = period * 4
    total = length + fade
    rough = bandpass([rng.uniform(-1, 1) for _ in range(total)], 400.0, 0.7)
    out = []
    for i in range(total):
        t = i / RATE
        phase = (i % period) / period
        # Each firing: a quick pressure pulse that dies away before the next.
        pulse = (1 - math.exp(-phase * 40.0)) * math.exp(-phase * 6.0) - 0.2
        tone = sum(math.sin(2 * math.pi * f0 * k * t) / k for k in range(1, 9))
        # Half-order rumble: one crank turn is two firings.
        rumble = 0.5 * math.sin(2 * math.pi * f0 * 0.5 * t)
        out.append(0.6 * pulse + 0.3 * tone + rumble * 0.4 + 0.5 * rough[i] * (0.4 + pulse))
    return looped(out, length, fade)


def squeal(rng):
    length = RATE  # one second
    fade = RATE // 10
    total = length + fade
    noise = [rng.uniform(-1, 1) for _ in range(total)]
    band = bandpass(bandpass(noise, 1700.0, 3.0), 1700.0, 1.5)
    out = []
    phase = 0.0
    for i in range(total):
        t = i / RATE
        # A screech near 1.4 kHz wavering six times a second.
        freq = 1400.0 + 35.0 * math.sin(2 * math.pi * 6.0 * t)
        phase += 2 * math.pi * freq / RATE
        screech = math.sin(phase) + 0.3 * math.sin(2 * phase)
        out.append(0.6 * band[i] * 8.0 + 0.35 * screech)
    return looped(out, length, fade)


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "assets" / "sounds"
    folder.mkdir(parents=True, exist_ok=True)
    rng = random.Random(20240611)
    write(folder / "star.wav", star())
    write(folder / "engine.wav", engine(rng))
    write(folder / "squeal.wav", squeal(rng))


if __name__ == "__main__":
    main()
