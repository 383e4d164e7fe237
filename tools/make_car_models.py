#!/usr/bin/env python3
"""Writes assets/models/car00.glb ... car19.glb: the line-up's twenty car models (glTF 2.0 binary).

Each car is built from its data in assets/cars/ (length, width, height, wheelbase, track, wheel
radius) and a body style of its own: lofted rounded cross-sections for the body and glasshouse,
wheel arches, glass, lights, bumpers, mirrors and, where they belong, spoilers.

What the game reads from a model, so a model exported from a 3D editor can replace one:
  - Units are metres; +Y is up and the car faces +Z, as glTF has it (so the car's left is +X).
    The origin is on the ground, midway between the axles.
  - Four nodes named Wheel_FL, Wheel_FR, Wheel_RL and Wheel_RR: their translations are the
    wheel centres. Wheel_FL's mesh is the wheel (tyre and rim, axle along X, outer face +X);
    the game spins and steers it itself and mirrors it for the right-hand wheels.
  - Every other node with a mesh is body, drawn as it is placed.
  - Materials are matched by name: BodyN (N the car's line-up index) is the paint the garage
    palettes change and must be on the body; RimN the same for the rims, on the wheel. Any
    other material (here Glass, Light, TailLight, Tyre, Trim) keeps its base colour.
  - Triangles only; positions and normals required, one texture coordinate set optional.

Beside each, assets/models/far/carNN.glb is the same car by the same rules with under half the
triangles, which the game draws where the car is small (a chase view); without one it draws the
full model everywhere. The page leaves the far models out of its download.

Python standard library only. Deterministic: the same script writes the same bytes.
"""
import json
import math
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Body styles. Lengths are fractions of the car's own figures unless named in metres.
#   front: front overhang share of (length - wheelbase); nose/hood/deck/tail: heights as a share
#   of the car's height; screen/roof0/roof1/back: cabin stations as a share of the length from
#   the front; round: cross-section exponent (2 round ... 6 boxy); plan: plan-view corner
#   exponent; flare: extra half-width over the wheels (m); tumble: cabin narrowing at the roof.
STYLE = {
    "fastback": dict(front=0.50, nose=0.38, hood=0.58, deck=0.58, tail=0.56, belt=0.60,
                     screen=0.33, roof0=0.47, roof1=0.62, back=0.90, round=3.0, plan=3.2,
                     flare=0.02, tumble=0.16),
    "notch": dict(front=0.50, nose=0.40, hood=0.60, deck=0.64, tail=0.60, belt=0.61,
                  screen=0.31, roof0=0.43, roof1=0.64, back=0.78, round=3.5, plan=3.5,
                  flare=0.0, tumble=0.14),
    "hatch": dict(front=0.58, nose=0.40, hood=0.60, deck=0.64, tail=0.62, belt=0.60,
                  screen=0.30, roof0=0.43, roof1=0.83, back=0.97, round=3.5, plan=3.0,
                  flare=0.01, tumble=0.13),
    "estate": dict(front=0.52, nose=0.38, hood=0.58, deck=0.62, tail=0.60, belt=0.58,
                   screen=0.29, roof0=0.42, roof1=0.95, back=0.995, round=3.5, plan=3.5,
                   flare=0.0, tumble=0.12),
    "pickup": dict(front=0.50, nose=0.46, hood=0.66, deck=0.66, tail=0.64, belt=0.64,
                   screen=0.30, roof0=0.39, roof1=0.53, back=0.56, round=4.5, plan=5.0,
                   flare=0.03, tumble=0.08),
    "kei": dict(front=0.40, nose=0.36, hood=0.50, deck=0.52, tail=0.50, belt=0.52,
                screen=0.16, roof0=0.27, roof1=0.94, back=0.995, round=5.0, plan=4.5,
                flare=0.0, tumble=0.06),
    "muscle": dict(front=0.58, nose=0.46, hood=0.64, deck=0.66, tail=0.66, belt=0.64,
                   screen=0.42, roof0=0.54, roof1=0.64, back=0.86, round=4.0, plan=4.5,
                   flare=0.03, tumble=0.18),
    "wedge": dict(front=0.55, nose=0.26, hood=0.44, deck=0.66, tail=0.66, belt=0.56,
                  screen=0.30, roof0=0.48, roof1=0.60, back=0.84, round=3.0, plan=3.0,
                  flare=0.04, tumble=0.20),
    "boxy": dict(front=0.50, nose=0.44, hood=0.62, deck=0.64, tail=0.62, belt=0.62,
                 screen=0.30, roof0=0.38, roof1=0.66, back=0.76, round=6.0, plan=6.0,
                 flare=0.0, tumble=0.10),
}

# One look per line-up car: style, spoiler (none, lip, wing, roof, duck), rim spokes, extras.
LOOKS = [
    ("fastback", "lip", 5, {}),                        # 0 Tovaro Coupe
    ("notch", "wing", 6, {"flare": 0.03}),             # 1 Quenby Sport: sports saloon
    ("hatch", "roof", 7, {"front": 0.55}),             # 2 Ilsenne
    ("notch", "lip", 8, {"round": 4.0}),               # 3 Darvok Twin: saloon
    ("notch", "none", 10, {"screen": 0.29, "belt": 0.58}),  # 4 Korrand: upright saloon
    ("wedge", "wing", 5, {}),                          # 5 Pellix Coupe: low wedge
    ("hatch", "none", 4, {"roof1": 0.86}),             # 6 Umbrel: five-door hatch
    ("fastback", "wing", 6, {"flare": 0.05, "front": 0.56}),  # 7 Varsk Sport: wide GT
    ("muscle", "duck", 5, {}),                         # 8 Yorrin: muscle car
    ("pickup", "none", 6, {}),                         # 9 Zanthel: pickup
    ("wedge", "none", 8, {"roof1": 0.58, "back": 0.80, "nose": 0.30}),  # 10 Caddow Twin
    ("hatch", "none", 4, {"round": 4.5, "front": 0.62}),  # 11 Felmora: city hatch
    ("hatch", "roof", 5, {"flare": 0.04, "round": 4.5}),  # 12 Griskel Sport: rally hatch
    ("boxy", "lip", 8, {"roof1": 0.62, "back": 0.74}),  # 13 Hollin Coupe: square coupé
    ("fastback", "lip", 10, {"roof1": 0.66, "back": 0.84, "round": 3.5}),  # 14 Jessamar
    ("estate", "none", 6, {}),                         # 15 Lurien: estate
    ("hatch", "wing", 6, {"flare": 0.06, "roof1": 0.80}),  # 16 Nobrek Sport: hot hatch
    ("kei", "none", 4, {}),                            # 17 Orvane: tall kei box
    ("boxy", "none", 12, {}),                          # 18 Ristel Twin: square saloon
    ("estate", "roof", 7, {"roof1": 0.90, "back": 0.985, "round": 3.0, "belt": 0.60}),  # 19
]

BUMPER = 0.05  # how far the bumpers stand out of the body shell (m)

# How finely the round parts are cut: the full model for close views, and the far one, under
# half the triangles, for a car a few hundred pixels long, where the two look alike.
#   stations/ring: lengthwise sections of the lower body and corners round each; cabin and
#   cabin_ring the same for the glasshouse; bumper/bumper_ring for the bumper bars; wheel:
#   segments round the tyre and rim.
DETAIL = {
    "near": dict(stations=44, ring=22, cabin=18, cabin_ring=14, bumper=9, bumper_ring=8,
                 wheel=20),
    "far": dict(stations=24, ring=14, cabin=10, cabin_ring=10, bumper=5, bumper_ring=6,
                wheel=12),
}

COLOURS = {  # trim materials: base colour, metallic, roughness
    "Glass": ([0.08, 0.11, 0.15, 1.0], 0.0, 0.1),
    "Light": ([1.0, 0.97, 0.86, 1.0], 0.0, 0.2),
    "TailLight": ([0.80, 0.05, 0.05, 1.0], 0.0, 0.3),
    "Tyre": ([0.06, 0.06, 0.07, 1.0], 0.0, 0.9),
    "Trim": ([0.12, 0.12, 0.13, 1.0], 0.0, 0.6),
}


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def unit(v):
    n = math.sqrt(dot(v, v))
    return (v[0] / n, v[1] / n, v[2] / n) if n > 1e-12 else (0.0, 1.0, 0.0)


def spow(v, e):
    return math.copysign(abs(v) ** e, v)


def smooth(points, z):
    """Height through (z, y) control points, cosine-eased between them; points by rising z."""
    if z <= points[0][0]:
        return points[0][1]
    for (z0, y0), (z1, y1) in zip(points, points[1:]):
        if z <= z1:
            t = (z - z0) / (z1 - z0) if z1 > z0 else 1.0
            return y0 + (y1 - y0) * (0.5 - 0.5 * math.cos(math.pi * t))
    return points[-1][1]


class Mesh:
    """Triangles sorted by material, with smooth normals within each part added."""

    def __init__(self):
        self.groups = {}  # material -> (positions, normals, uvs, indices)

    def part(self, material, verts, tris, uv, normals=None):
        """Adds triangles over `verts`; normals are the faces' averaged unless given."""
        if normals is None:
            acc = [[0.0, 0.0, 0.0] for _ in verts]
            for a, b, c in tris:
                n = cross(sub(verts[b], verts[a]), sub(verts[c], verts[a]))
                for i in (a, b, c):
                    acc[i][0] += n[0]
                    acc[i][1] += n[1]
                    acc[i][2] += n[2]
            normals = [unit(n) for n in acc]
        mats = material if isinstance(material, list) else [material] * len(tris)
        remap = {}
        for (a, b, c), m in zip(tris, mats):
            g = self.groups.setdefault(m, ([], [], [], []))
            for i in (a, b, c):
                key = (m, i)
                if key not in remap:
                    remap[key] = len(g[0])
                    g[0].append(verts[i])
                    g[1].append(normals[i])
                    g[2].append(uv(verts[i]))
                g[3].append(remap[key])

    def triangles(self):
        return sum(len(g[3]) // 3 for g in self.groups.values())


def outward(verts, tri, centre):
    """The triangle wound so its face points away from `centre`."""
    a, b, c = tri
    n = cross(sub(verts[b], verts[a]), sub(verts[c], verts[a]))
    mid = tuple((verts[a][k] + verts[b][k] + verts[c][k]) / 3 for k in range(3))
    return tri if dot(n, sub(mid, centre)) >= 0 else (a, c, b)


def loft(rings, centres):
    """Closed rings of equal size joined into a tube, capped at both ends, faces outward."""
    verts, tris, n = [], [], len(rings[0])
    for ring in rings:
        verts.extend(ring)
    for r in range(len(rings) - 1):
        c = tuple((centres[r][k] + centres[r + 1][k]) / 2 for k in range(3))
        for i in range(n):
            a, b = r * n + i, r * n + (i + 1) % n
            quad = ((a, b, b + n), (a, b + n, a + n))
            tris.extend(outward(verts, t, c) for t in quad)
    for r, step in ((0, -1), (len(rings) - 1, 1)):
        centre = centres[r]
        inner = centres[r - step]  # the next ring in: the cap faces away from it
        hub = len(verts)
        verts.append(centre)
        for i in range(n):
            tris.append(outward(verts, (hub, r * n + i, r * n + (i + 1) % n), inner))
    return verts, tris


def box(mesh, material, lo, hi, uv):
    verts, tris = [], []
    for axis in range(3):
        for side in (0, 1):
            u, v = [k for k in range(3) if k != axis]
            base = len(verts)
            for du, dv in ((0, 0), (1, 0), (1, 1), (0, 1)):
                p = [0.0, 0.0, 0.0]
                p[axis] = (lo, hi)[side][axis]
                p[u] = (lo, hi)[du][u]
                p[v] = (lo, hi)[dv][v]
                verts.append(tuple(p))
            centre = tuple((lo[k] + hi[k]) / 2 for k in range(3))
            tris += [outward(verts, t, centre) for t in ((base, base + 1, base + 2),
                                                           (base, base + 2, base + 3))]
    normals = []
    for i in range(0, len(verts), 4):
        normals += [unit(cross(sub(verts[i + 1], verts[i]), sub(verts[i + 2], verts[i])))] * 4
    # Flat faces: each face's normal from its first wound triangle.
    for t in range(0, len(tris), 2):
        a, b, c = tris[t]
        n = unit(cross(sub(verts[b], verts[a]), sub(verts[c], verts[a])))
        for i in range(4):
            normals[a - a % 4 + i] = n
    mesh.part(material, verts, tris, uv, normals)


def lamp(mesh, material, centre, half_x, half_y, surface, facing, end, uv, sides=10):
    """A rounded lamp on the plane that touches the body's end (`surface(x, y)`) at its centre
    and its four extremes, so it follows the nose's sweep without creases."""
    cx, cy = centre
    z0 = surface(cx, cy)
    # Tilted no more than the plan's sweep allows, so a lamp on a round nose stays a lamp.
    dx = (surface(cx + half_x, cy) - surface(cx - half_x, cy)) / (2 * half_x)
    dx = max(-0.7, min(0.7, dx))
    dy = (surface(cx, cy + half_y) - surface(cx, cy - half_y)) / (2 * half_y)
    dy = max(-0.7, min(0.7, dy))
    rim = []
    for i in range(sides):
        a = 2 * math.pi * i / sides
        rim.append((cx + half_x * spow(math.cos(a), 0.6), cy + half_y * spow(math.sin(a), 0.6)))
    # Moved out along z until no corner is under the paint, but never out past the bumper.
    lift = max(0.0, max((surface(x, y) - (z0 + (x - cx) * dx + (y - cy) * dy)) * facing
                        for x, y in rim))
    lift = min(lift, BUMPER * 0.5)
    z0 += lift * facing
    # No corner stands out past the end of the body shell (`end`, along `facing`).
    plane = lambda x, y: facing * min((z0 + (x - cx) * dx + (y - cy) * dy) * facing,
                                      end * facing + 0.015)
    verts = [(cx, cy, z0)] + [(x, y, plane(x, y)) for x, y in rim]
    behind = (cx, cy, z0 - facing)
    tris = [outward(verts, (0, 1 + i, 1 + (i + 1) % sides), behind) for i in range(sides)]
    mesh.part(material, verts, tris, uv)


class Body:
    """One car's body: plan, side profile and cross-sections from its figures and style."""

    def __init__(self, data, style):
        s = style
        self.s = s
        look, chassis = data["look"], data["chassis"]
        self.L, self.W, self.H = look["length"], look["width"], look["height"]
        self.wb = chassis["wheelbase"]
        self.r = data["wheels"]["radius"]
        # The bumpers stand 5 cm proud of the shell at each end: the shell is that much shorter.
        shell = self.L - 2 * BUMPER
        over = shell - self.wb
        self.zf = self.wb / 2 + over * s["front"]
        self.zr = self.zf - shell
        self.hw = self.W / 2 - s["flare"]
        H, L = self.H, self.L
        z = lambda share: self.zf - L * share
        self.zscreen, self.zroof0, self.zroof1, self.zback = (
            z(s["screen"]), z(s["roof0"]), z(s["roof1"]), z(s["back"]))
        self.belt = H * s["belt"]
        self.top = sorted([(self.zr, H * s["tail"]), (self.zr + 0.25, H * s["deck"]),
                           (self.zback, self.belt if s["back"] < 0.95 else H * s["deck"]),
                           (self.zscreen, self.belt), (self.zf - 0.35, H * s["hood"]),
                           (self.zf, H * s["nose"])])
        self.clear = 0.15

    def half_width(self, z):
        """Plan view: a superellipse with the style's corners, wider over the wheels."""
        zc = (self.zf + self.zr) / 2
        hs = (self.zf - self.zr) / 2
        u = min(1.0, abs(z - zc) / hs)
        p = self.s["plan"]
        w = self.hw * max(0.0, 1 - u ** p) ** (1 / p)
        for za in (self.wb / 2, -self.wb / 2):
            d = abs(z - za) / (self.r * 1.6)
            if d < 1:
                w += self.s["flare"] * (0.5 + 0.5 * math.cos(math.pi * d))
        return w

    def bottom(self, z):
        y = self.clear
        ends = 0.16
        if z > self.zf - ends:
            y += 0.14 * ((z - self.zf + ends) / ends) ** 2
        if z < self.zr + ends:
            y += 0.12 * ((self.zr + ends - z) / ends) ** 2
        ra = self.r + 0.07
        for za in (self.wb / 2, -self.wb / 2):
            d = z - za
            if abs(d) < ra:
                y = max(y, self.r + math.sqrt(ra * ra - d * d) - 0.02)
        return y

    def inside(self, x, y, z):
        """Whether (x, y) lies within the cross-section at z."""
        hw = self.half_width(z)
        yb, yt = self.bottom(z), smooth(self.top, z)
        if hw <= abs(x) or yt <= yb:
            return False
        b, e = (yt - yb) / 2, self.s["round"]
        return (abs(x) / hw) ** e + (abs(y - (yb + yt) / 2) / b) ** e <= 1

    def ring(self, z, n):
        hw = max(self.half_width(z), 0.004)
        yb, yt = self.bottom(z), smooth(self.top, z)
        yt = max(yt, yb + 0.02)
        yc, b, e = (yb + yt) / 2, (yt - yb) / 2, 2 / self.s["round"]
        pts = []
        for i in range(n):
            a = 2 * math.pi * i / n
            pts.append((hw * spow(math.cos(a), e), yc + b * spow(math.sin(a), e), z))
        return pts, (0.0, yc, z)

    def cabin_ring(self, z, n):
        s, H = self.s, self.H
        if z >= self.zroof0:
            t = (self.zscreen - z) / (self.zscreen - self.zroof0)
            yt = self.belt + (H - self.belt) * math.sin(t * math.pi / 2) ** 0.8
        elif z >= self.zroof1:
            yt = H
        else:
            t = (z - self.zback) / (self.zroof1 - self.zback)
            yt = self.belt + (H - self.belt) * math.sin(max(t, 0.0) * math.pi / 2) ** 0.8
        yb = self.belt - 0.04
        yt = max(yt, yb + 0.01)
        wb = self.half_width(z) * 0.96
        wt = wb - s["tumble"] * (yt - yb) / max(H - yb, 0.1)
        e = 2 / max(s["round"], 3.0)
        pts = []
        for i in range(n + 1):
            a = math.pi * i / n
            f = spow(math.sin(a), e)
            pts.append(((wb + (wt - wb) * f) * spow(math.cos(a), e), yb + (yt - yb) * f, z))
        pts.append((0.0, yb - 0.02, z))
        return pts, (0.0, yb, z)


def build_body(data, index, style, spoiler, detail):
    body = Body(data, style)
    mesh = Mesh()
    paint, L, H, W = f"Body{index}", body.L, body.H, body.W
    uv = lambda p: ((body.zf - p[2]) / L, 1 - p[1] / H)

    # The lower body: stations closer together at the ends, where it turns most.
    count = detail["stations"]
    zs = [body.zr + (body.zf - body.zr) * (0.5 - 0.5 * math.cos(math.pi * k / (count - 1)))
          for k in range(count)]
    zs = [body.zr + 0.002] + zs[1:-1] + [body.zf - 0.002]
    rings = [body.ring(z, detail["ring"]) for z in zs]
    verts, tris = loft([r for r, _ in rings], [c for _, c in rings])
    mesh.part(paint, verts, tris, uv)

    # The glasshouse: glass all round, the roof panel and the pillars painted.
    count = detail["cabin"]
    zs = [body.zscreen + (body.zback - body.zscreen) * k / (count - 1) for k in range(count)]
    rings = [body.cabin_ring(z, detail["cabin_ring"]) for z in zs]
    verts, tris = loft([r for r, _ in rings], [c for _, c in rings])
    # Decided a quad at a time (the tube's triangles come in pairs), so no edge is saw-toothed.
    tube = 2 * len(rings[0][0]) * (len(rings) - 1)
    pillar = (body.zroof0 + body.zroof1) / 2
    mats = []
    for t, (a, b, c) in enumerate(tris):
        pair = tris[t - t % 2: t - t % 2 + 2] if t < tube else [tris[t]]
        corners = {i for tri in pair for i in tri}
        mid = [sum(verts[i][k] for i in corners) / len(corners) for k in range(3)]
        n = unit(cross(sub(verts[b], verts[a]), sub(verts[c], verts[a])))
        roof = mid[1] > body.H - 0.07 and body.zroof1 - 0.03 <= mid[2] <= body.zroof0 + 0.03
        side = abs(n[0]) > 0.5 and abs(mid[2] - pillar) < 0.05
        low = mid[1] < body.belt - 0.03
        mats.append(paint if roof or low else "Trim" if side else "Glass")
    mesh.part(mats, verts, tris, uv)

    # Lamps: on the nose and the tail, where the body is still wide enough to carry them.
    def face_z(x, y, front):
        step = 0.01 if front else -0.01
        z = body.zf if front else body.zr
        while abs(z) > 0.5:
            if body.inside(x, y, z):
                return z + step * 1.2
            z -= step * 0.5
        return z

    lamp_y = H * style["nose"] - 0.07
    tail_y = H * style["tail"] - 0.08
    for side in (-1, 1):
        x = side * body.hw * 0.56
        lamp(mesh, "Light", (x, lamp_y), W * 0.1, 0.055, lambda x, y: face_z(x, y, True), 1,
             body.zf, uv)
        lamp(mesh, "TailLight", (x, tail_y), W * 0.13, 0.05, lambda x, y: face_z(x, y, False), -1,
             body.zr, uv)
    grille_y = lamp_y - 0.08
    zg = face_z(0.0, grille_y, True)
    box(mesh, "Trim", (-W * 0.2, grille_y - 0.05, zg - 0.05), (W * 0.2, grille_y + 0.04, zg),
        uv)

    # Bumpers: dark bars that follow the plan's curve across the nose and the tail.
    for front in (True, False):
        yb = body.clear + 0.09
        rings, centres = [], []
        bars, around = detail["bumper"], detail["bumper_ring"]
        for k in range(bars):
            x = -body.hw * 0.9 + body.hw * 1.8 * k / (bars - 1)
            z = face_z(x, yb, front)
            ring = [(x, yb + 0.06 * spow(math.sin(a), 0.5), z + BUMPER * spow(math.cos(a), 0.5))
                    for a in (2 * math.pi * i / around for i in range(around))]
            rings.append(ring)
            centres.append((x, yb, z))
        verts, tris = loft(rings, centres)
        mesh.part("Trim", verts, tris, uv)

    # Arch liners hide the body's hollow behind the wheels; mirrors at the screen's foot.
    for za in (body.wb / 2, -body.wb / 2):
        for side in (-1, 1):
            x = side * (data["chassis"]["frontTrack"] / 2 - 0.16)
            lo = (x - 0.01, body.r, za - body.r - 0.04)
            hi = (x + 0.01, body.r + body.r + 0.06, za + body.r + 0.04)
            box(mesh, "Trim", lo, hi, uv)
    for side in (-1, 1):
        x = side * (body.half_width(body.zscreen) + 0.06)
        box(mesh, paint, (min(x, x - side * 0.12), body.belt + 0.04, body.zscreen - 0.12),
            (max(x, x - side * 0.12), body.belt + 0.13, body.zscreen - 0.04), uv)

    # Spoilers.
    deck_z = body.zr + 0.12
    deck_y = smooth(body.top, deck_z)
    span = body.hw * 0.85
    if spoiler == "wing":
        box(mesh, paint, (-span, deck_y + 0.16, deck_z - 0.1), (span, deck_y + 0.2, deck_z + 0.16),
            uv)
        for side in (-1, 1):
            x = side * span * 0.7
            box(mesh, "Trim", (x - 0.02, deck_y - 0.02, deck_z), (x + 0.02, deck_y + 0.16,
                                                                   deck_z + 0.08), uv)
    elif spoiler == "lip":
        box(mesh, paint, (-span, deck_y, deck_z - 0.08), (span, deck_y + 0.04, deck_z + 0.06), uv)
    elif spoiler == "duck":
        box(mesh, paint, (-span, deck_y - 0.02, deck_z - 0.12), (span, deck_y + 0.07,
                                                                  deck_z + 0.04), uv)
    elif spoiler == "roof":
        z = body.zroof1
        box(mesh, paint, (-span * 0.8, H - 0.03, z - 0.16), (span * 0.8, H + 0.02, z + 0.05), uv)

    # Style extras: a pickup's bed, a muscle car's bonnet scoop.
    if LOOKS[index][0] == "pickup":
        zb0, zb1 = body.zback - 0.06, body.zr + 0.12
        bed = body.belt - 0.01
        box(mesh, "Trim", (-body.hw * 0.82, bed, zb1), (body.hw * 0.82, bed + 0.015, zb0), uv)
        box(mesh, paint, (-body.hw * 0.9, bed, zb1), (body.hw * 0.9, bed + 0.1, zb1 + 0.05), uv)
    if LOOKS[index][0] == "muscle":
        zs0 = body.zscreen + 0.25
        y = smooth(body.top, zs0 + 0.25)
        box(mesh, "Trim", (-0.22, y - 0.03, zs0), (0.22, y + 0.06, zs0 + 0.5), uv)
    return mesh, body


def build_wheel(data, index, spokes, detail):
    """Tyre and rim about the wheel's centre, axle along X, outer face at +X."""
    r = data["wheels"]["radius"]
    hw = min(max(r * 0.72, 0.18), 0.32) / 2
    rim_r = r * 0.66
    mesh = Mesh()
    segs = detail["wheel"]
    uv = lambda p: (0.5 + p[2] / (2 * r), 0.5 - p[1] / (2 * r))

    def lathe(material_of, profile):
        verts, tris = [], []
        for s in range(segs):
            a = 2 * math.pi * s / segs
            for x, rad in profile:
                verts.append((x, rad * math.cos(a), rad * math.sin(a)))
        m = len(profile)
        mats = []
        for s in range(segs):
            for k in range(m - 1):
                a, b = s * m + k, s * m + k + 1
                c, d = ((s + 1) % segs) * m + k + 1, ((s + 1) % segs) * m + k
                for t in ((a, b, c), (a, c, d)):
                    if len({verts[i] for i in t}) < 3:
                        continue  # the profile meets the axle: one triangle, not two
                    mid = tuple(sum(verts[i][j] for i in t) / 3 for j in range(3))
                    centre = (mid[0] * 0.2, 0.0, 0.0) if k < m - 1 else (0, 0, 0)
                    tris.append(outward(verts, t, centre))
                    mats.append(material_of(s, k))
        return verts, tris, mats

    tyre = [(-hw, rim_r), (-hw, r - 0.04), (-hw + 0.025, r), (hw - 0.025, r), (hw, r - 0.04),
            (hw, rim_r)]
    verts, tris, mats = lathe(lambda s, k: "Tyre", tyre)
    mesh.part(mats, verts, tris, uv)
    # The rim's face: the lip, the spokes and the dark gaps between them, and the hub.
    rim = f"Rim{index}"
    face = [(hw - 0.005, rim_r), (hw - 0.02, rim_r * 0.88), (hw - 0.03, rim_r * 0.35),
            (hw - 0.015, rim_r * 0.2), (hw - 0.012, 0.0)]

    def rim_material(s, k):
        if k != 1:
            return rim
        return rim if (s * spokes) % segs < segs // 2 else "Trim"

    verts, tris, mats = lathe(rim_material, face)
    # The face is seen from +X: wind every triangle to face outward along the axle.
    fixed = []
    for a, b, c in tris:
        n = cross(sub(verts[b], verts[a]), sub(verts[c], verts[a]))
        fixed.append((a, b, c) if n[0] >= 0 else (a, c, b))
    mesh.part(mats, verts, fixed, uv)
    inner = [(-hw + 0.01, rim_r), (-hw + 0.01, 0.0)]
    verts, tris, mats = lathe(lambda s, k: "Trim", inner)
    fixed = []
    for a, b, c in tris:
        n = cross(sub(verts[b], verts[a]), sub(verts[c], verts[a]))
        fixed.append((a, b, c) if n[0] <= 0 else (a, c, b))
    mesh.part(mats, verts, fixed, uv)
    return mesh, hw


class Glb:
    """Accessors and buffer views over one binary buffer."""

    def __init__(self):
        self.bin = bytearray()
        self.views, self.accessors = [], []

    def add(self, fmt, rows, kind, component, target, minmax=False):
        while len(self.bin) % 4:
            self.bin.append(0)
        offset = len(self.bin)
        for row in rows:
            self.bin += struct.pack("<" + fmt, *row)
        self.views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(self.bin) - offset,
                           "target": target})
        acc = {"bufferView": len(self.views) - 1, "componentType": component,
               "count": len(rows), "type": kind}
        if minmax:
            acc["min"] = [min(r[k] for r in rows) for k in range(len(rows[0]))]
            acc["max"] = [max(r[k] for r in rows) for k in range(len(rows[0]))]
        self.accessors.append(acc)
        return len(self.accessors) - 1


def q(v):
    return tuple(round(c, 5) + 0.0 for c in v)


def grid(v, step):
    """On a binary grid (a power-of-two step): the low bits of each float32 are zero, so the
    page's gzipped download of the models is a fifth smaller, for a millimetre at most."""
    return tuple(round(c / step) * step + 0.0 for c in v)


# The grids vertices are put on (see grid()): positions, normals and texture coordinates of the
# full model, and of the far version, seen too small for a few millimetres to show.
GRIDS = {False: (2**-10, 2**-10, 2**-12), True: (2**-8, 2**-7, 2**-10)}


def write_glb(path, index, body_mesh, wheel_mesh, wheel_centres, body_material, far):
    glb = Glb()
    materials, names = [], []

    def material(name):
        if name not in names:
            names.append(name)
            if name.startswith("Body") or name.startswith("Rim"):
                colour, metal, rough = [0.8, 0.8, 0.8, 1.0], 0.3 if name[0] == "B" else 0.8, 0.4
            else:
                colour, metal, rough = COLOURS[name]
            materials.append({"name": name, "pbrMetallicRoughness": {
                "baseColorFactor": colour, "metallicFactor": metal, "roughnessFactor": rough}})
        return names.index(name)

    meshes = []
    for name, mesh in (("Body", body_mesh), ("Wheel", wheel_mesh)):
        prims = []
        for mat in sorted(mesh.groups, key=lambda m: (m != body_material, m)):
            pos, nor, uvs, idx = mesh.groups[mat]
            at, facing, uv = GRIDS[far]
            attrs = {"POSITION": glb.add("3f", [grid(p, at) for p in pos], "VEC3", 5126, 34962, True),
                     "NORMAL": glb.add("3f", [grid(n, facing) for n in nor], "VEC3", 5126, 34962),
                     "TEXCOORD_0": glb.add("2f", [grid(u, uv) for u in uvs], "VEC2", 5126, 34962)}
            ind = glb.add("H", [(i,) for i in idx], "SCALAR", 5123, 34963)
            prims.append({"attributes": attrs, "indices": ind, "material": material(mat),
                          "mode": 4})
        meshes.append({"name": name, "primitives": prims})
    nodes = [{"name": "Body", "mesh": 0}]
    for key, centre in wheel_centres:
        node = {"name": f"Wheel_{key}", "mesh": 1, "translation": list(q(centre))}
        if key.endswith("R"):
            node["rotation"] = [0.0, 1.0, 0.0, 0.0]  # the right wheels' faces look out too
        nodes.append(node)
    nodes.append({"name": f"Car{index:02d}", "children": list(range(len(nodes)))})
    root = len(nodes) - 1
    doc = {"asset": {"version": "2.0", "generator": "tools/make_car_models.py"},
           "scene": 0, "scenes": [{"nodes": [root]}], "nodes": nodes,
           "meshes": meshes, "materials": materials, "accessors": glb.accessors,
           "bufferViews": glb.views, "buffers": [{"byteLength": len(glb.bin)}]}
    text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode()
    text += b" " * (-len(text) % 4)
    while len(glb.bin) % 4:
        glb.bin.append(0)
    out = struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(text) + 8 + len(glb.bin))
    out += struct.pack("<II", len(text), 0x4E4F534A) + text
    out += struct.pack("<II", len(glb.bin), 0x004E4942) + bytes(glb.bin)
    path.write_bytes(out)
    return len(out)


def main():
    out_dir = ROOT / "assets" / "models"
    (out_dir / "far").mkdir(parents=True, exist_ok=True)
    for i, (style_name, spoiler, spokes, extra) in enumerate(LOOKS):
        data = json.loads((ROOT / "assets" / "cars" / f"car{i:02d}.json").read_text())
        style = dict(STYLE[style_name], **extra)
        meshes = {}
        for detail in ("near", "far"):
            body_mesh, body = build_body(data, i, style, spoiler, DETAIL[detail])
            wheel_mesh, _ = build_wheel(data, i, spokes, DETAIL[detail])
            meshes[detail] = (body_mesh, wheel_mesh)
        c = data["chassis"]
        r = data["wheels"]["radius"]
        centres = [("FL", (c["frontTrack"] / 2, r, body.wb / 2)),
                   ("FR", (-c["frontTrack"] / 2, r, body.wb / 2)),
                   ("RL", (c["rearTrack"] / 2, r, -body.wb / 2)),
                   ("RR", (-c["rearTrack"] / 2, r, -body.wb / 2))]
        sizes, tris = [], []
        for detail, folder in (("near", out_dir), ("far", out_dir / "far")):
            body_mesh, wheel_mesh = meshes[detail]
            sizes.append(write_glb(folder / f"car{i:02d}.glb", i, body_mesh, wheel_mesh, centres,
                                   f"Body{i}", detail == "far"))
            tris.append(body_mesh.triangles() + 4 * wheel_mesh.triangles())
        print(f"car{i:02d}.glb  {style_name:8s} {tris[0]:5d} triangles drawn, {tris[1]:5d} far;"
              f"  {sizes[0]:7d} + {sizes[1]:6d} bytes")


if __name__ == "__main__":
    main()
