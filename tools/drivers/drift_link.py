"""Drives drift through its program interface: `drift --headless --driver stdio`.

The game writes the player car's state as one JSON line before each frame and reads one line of
controls for that frame. A driver here is a function of the state that says which keys it holds;
Keyboard turns held keys into the game's controls with a keyboard's ramps, so the drivers play
as a person at a keyboard would. Python 3 standard library only.
"""
import json
import math
import pathlib
import subprocess
import tempfile

REPO = pathlib.Path(__file__).resolve().parents[2]
DEFAULT_DRIFT = REPO / "build" / "default" / "src" / "drift"
STEP = 1.0 / 60


def catmull_rom(points, per_segment=32):
    """The closed centre line through a track's control points, as the game draws it."""
    n = len(points)
    out = []
    for i in range(n):
        p0, p1, p2, p3 = (points[(i + k) % n] for k in (-1, 0, 1, 2))
        for s in range(per_segment):
            u = s / per_segment
            u2, u3 = u * u, u * u * u
            out.append(tuple(
                0.5 * (2 * b + (-a + c) * u + (2 * a - 5 * b + 4 * c - d) * u2 +
                       (-a + 3 * b - 3 * c + d) * u3)
                for a, b, c, d in zip(p0, p1, p2, p3)))
    return out


def track_centre(scene):
    """The road's centre line of build scene `scene`, read from the scene data."""
    scenes = REPO / "assets" / "scenes"
    name = json.loads((scenes / "build.json").read_text())["scenes"][scene]
    for obj in json.loads((scenes / name).read_text())["objects"]:
        track = obj.get("components", {}).get("Track")
        if track:
            off = obj.get("position", [0, 0, 0])
            pts = [[p[0] + off[0], p[1] + off[1], p[2] + off[2]] for p in track["controlPoints"]]
            return catmull_rom(pts)
    raise SystemExit(f"scene {scene} has no Track")


class Road:
    """Where the car is along the centre line, and what lies ahead of it."""

    def __init__(self, centre):
        self.c = centre
        self.n = len(centre)
        self.at = None
        self.spacing = sum(math.dist(centre[i], centre[(i + 1) % self.n])
                           for i in range(self.n)) / self.n

    def locate(self, pos):
        def away(i):
            return (self.c[i][0] - pos[0]) ** 2 + (self.c[i][2] - pos[2]) ** 2

        if self.at is not None:
            self.at = min(((self.at + k) % self.n for k in range(-10, 60)), key=away)
        # From the start, and after a RESET has put the car back at a checkpoint, the driver
        # looks where the car is, not where it was.
        if self.at is None or away(self.at) > 15 ** 2:
            self.at = min(range(self.n), key=away)
        return self.at

    def ahead(self, metres):
        return self.c[(self.at + int(metres / self.spacing)) % self.n]

    def turn_ahead(self, start, metres):
        """Heading change in radians over `metres` of road from `start` metres ahead."""
        a, b, c = self.ahead(start), self.ahead(start + metres / 2), self.ahead(start + metres)
        return abs(signed_angle((b[0] - a[0], b[2] - a[2]), (c[0] - b[0], c[2] - b[2])))


def signed_angle(frm, to):
    """Angle from `frm` to `to` in the ground plane, positive to the right (x right of +z)."""
    right = (frm[1], -frm[0])
    return math.atan2(to[0] * right[0] + to[1] * right[1], to[0] * frm[0] + to[1] * frm[1])


class Keyboard:
    """Held keys to controls: pedals and handbrake are on or off; steering moves toward the held
    direction at 4 per second and back to the middle at 6, and at once through the middle when
    the other way is pressed."""

    def __init__(self):
        self.steer = 0.0

    def controls(self, gas, brake, left, right, hand, reset=False):
        want = (1 if right else 0) - (1 if left else 0)
        if want and want * self.steer < 0:
            self.steer = 0.0
        rate = (4 if want else 6) * STEP
        self.steer += max(-rate, min(rate, want - self.steer))
        return {"throttle": 1 if gas else 0, "brake": 1 if brake else 0,
                "steer": round(self.steer, 4), "handbrake": bool(hand), "reset": bool(reset)}


def run(drift, scene, driver, seconds=None):
    """One run of `driver` on build scene `scene`: the state lines and the final report."""
    with tempfile.TemporaryDirectory() as tmp:
        args = [str(drift), "--headless", "--driver", "stdio", "--scene", str(scene),
                "--report", "json", "--store", str(pathlib.Path(tmp) / "store")]
        if seconds:
            args += ["--seconds", str(seconds)]
        game = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                text=True, bufsize=1)
        states, rest = [], []
        for line in game.stdout:
            if not line.startswith('{"frame":'):
                rest.append(line)
                continue
            state = json.loads(line)
            states.append(state)
            game.stdin.write(json.dumps(driver(state)) + "\n")
            game.stdin.flush()
        game.stdin.close()
        if game.wait() != 0:
            raise SystemExit(f"drift exited {game.returncode} on scene {scene}")
        return states, json.loads("".join(rest))
