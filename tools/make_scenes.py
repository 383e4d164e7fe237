#!/usr/bin/env python3
"""Writes the scene files of the build list into assets/scenes/.

0 the garage, 1 track choice, 2 the star park, 3 to 7 the tracks. Every track holds the same
run objects (car, drift and lap labels, countdown, results and time-up panels, cameras, the
minimap) and its own ring of checkpoint markers. Run it again after changing a layout here; the
scene files are committed.
"""
import json
import math
import pathlib
import random

SCENES = pathlib.Path(__file__).resolve().parent.parent / "assets" / "scenes"

# Drift courses: each is one sector of linked bends (turn in degrees, + left and - right, and
# radius in metres) repeated round the ring, so that the loop closes by its own symmetry and
# almost every metre is a corner to hold a slide through. Radii leave room at the walls.
COURSES = [
    ("track1.json", "Oval", [(150, 32), (-150, 32), (40, 40)], 9),
    ("track2.json", "Hairpin Hill", [(200, 30), (-200, 30), (200, 30), (-180, 34), (70, 40)], 4),
    ("track3.json", "Esses", [(155, 30), (-155, 30), (155, 30), (-155, 30), (72, 40)], 5),
    ("track4.json", "Long Pin", [(195, 32), (-155, 32)], 9),
    ("track5.json", "Lake Loop", [(200, 40), (-200, 40), (45, 46)], 8),
]
ROAD_WIDTH = 14.0
# Taller than any car's body, so that a car scraping along a wall can never get an edge over it.
BARRIER_HEIGHT = 2.0
# Thicker than a car moves in one step at any speed it reaches, so that no hit tunnels through.
BARRIER_THICKNESS = 1.5


def arcs_course(sector, repeats, step=6.0):
    """Control points every few metres along `sector` repeated `repeats` times. The sector must
    turn 360 / repeats degrees in all; each repeat is the last one turned by that much."""
    assert abs(sum(t for t, _ in sector) - 360.0 / repeats) < 1e-6, sector
    x = z = heading = 0.0  # heading 0 along +z, growing clockwise seen from above
    points = []
    for _ in range(repeats):
        for turn, radius in sector:
            count = max(1, round(abs(math.radians(turn)) * radius / step))
            dh = -math.radians(turn) / count  # a left turn is counter-clockwise
            chord = 2 * radius * math.sin(abs(dh) / 2)
            for _ in range(count):
                points.append((round(x, 2), round(z, 2)))
                mid = heading + dh / 2
                x += chord * math.sin(mid)
                z += chord * math.cos(mid)
                heading += dh
    return points


def assert_clear(name, points, along=80.0):
    """Stretches of road that are not neighbours along the ring must keep their barriers apart."""
    lengths = [0.0]
    for a, b in zip(points, points[1:] + points[:1]):
        lengths.append(lengths[-1] + math.dist(a, b))
    total, need = lengths[-1], ROAD_WIDTH + 2 * BARRIER_THICKNESS + 4
    for i, p in enumerate(points):
        for j in range(i + 1, len(points)):
            apart = lengths[j] - lengths[i]
            if min(apart, total - apart) > along and math.dist(p, points[j]) < need:
                raise SystemExit(f"{name}: the road at {p} runs into itself at {points[j]}")


TRACKS = [(name, title, arcs_course(sector, n)) for name, title, sector, n in COURSES]
for _name, _title, _points in TRACKS:
    assert_clear(_name, _points)


def catmull(points, t):
    n = len(points)
    i = math.floor(t)
    u = t - i
    p0, p1, p2, p3 = (points[(i + k) % n] for k in (-1, 0, 1, 2))
    def c(a, b, cc, d):
        return 0.5 * (2 * b + (-a + cc) * u + (2 * a - 5 * b + 4 * cc - d) * u * u
                      + (-a + 3 * b - 3 * cc + d) * u * u * u)
    return (c(p0[0], p1[0], p2[0], p3[0]), c(p0[1], p1[1], p2[1], p3[1]))


def centre_line(points, fine=64):
    """Dense samples of the closed curve with their running arc length."""
    pts = [catmull(points, i / fine) for i in range(len(points) * fine + 1)]
    lengths = [0.0]
    for a, b in zip(pts, pts[1:]):
        lengths.append(lengths[-1] + math.dist(a, b))
    return pts, lengths


def at_length(pts, lengths, s):
    """Point and heading (degrees, 0 along +z, clockwise seen from above) at arc length s."""
    s %= lengths[-1]
    for i in range(1, len(lengths)):
        if lengths[i] >= s:
            a, b = pts[i - 1], pts[i]
            f = (s - lengths[i - 1]) / max(lengths[i] - lengths[i - 1], 1e-9)
            p = (a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f)
            return p, math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
    return pts[-1], 0.0

AD_IDS = {
    "AndroidAdsID": "drift-local-app",
    "BannerAndroidAdsID": "drift-local-banner",
    "InterstitialAndroidAdsID": "drift-local-interstitial",
    "RewardedAndroidAdsID": "drift-local-rewarded",
}
# An interstitial at most once in three runs, and never twice within two minutes of game time.
AD_PACING = {"interstitialEveryRuns": 3, "interstitialMinSeconds": 120.0}


def obj(name, tag="Untagged", active=True, parent=None, position=None, rotation=None, **extra):
    o = {"name": name, "tag": tag}
    if not active:
        o["active"] = False
    if parent:
        o["parent"] = parent
    if position:
        o["position"] = position
    if rotation:
        o["rotation"] = rotation
    o.update(extra)
    return o


def label(text, size=24, align="center", color=None):
    settings = {"text": text, "fontSize": size, "align": align}
    if color:
        settings["color"] = color
    return {"TextLabel": settings}


PANEL = [0.05, 0.07, 0.12, 1]
BUTTON = [0.16, 0.2, 0.3, 0.9]
ACCENT = [0.95, 0.45, 0.1, 0.95]
PANEL_Y = 15  # reference pixels below the middle
TAB = [0.2, 0.42, 0.72, 0.95]  # the chosen tab; the others are drawn dimmed


def ui(name, anchor, pivot, offset, size, parent=None, text=None, font=24, align="center", color=None,
       panel=None, texture=None, button=None, drive=None, active=True, tag="UI", scripts=None, portrait=None,
       shift=None, grow=None):
    """A screen element: a rectangle anchored to the screen, with an optional panel or image, a
    label, a button (target, script, op[, arg]) or an on-screen driving control. `portrait` holds
    the anchor, pivot, offset, size, shift or grow that differ on a screen taller than wide.
    `shift` and `grow` are what the offset and size gain for each reference pixel the touch size
    grows past TOUCH on a physically small screen (a phone's, where 9 mm takes more of them)."""
    c = {"UIRect": {"anchor": anchor, "pivot": pivot, "offset": offset, "size": size}}
    names = {"shift": "OffsetPerTouch", "grow": "SizePerTouch"}
    if shift:
        c["UIRect"]["offsetPerTouch"] = shift
    if grow:
        c["UIRect"]["sizePerTouch"] = grow
    for key, value in (portrait or {}).items():
        c["UIRect"]["portrait" + names.get(key, key.capitalize())] = value
    if panel or texture:
        img = {"color": panel or [1, 1, 1, 1]}
        if texture:
            img["texture"] = texture
        c["Image"] = img
    if text is not None:
        c.update(label(text, font, align, color))
    if button:
        b = {"target": button[0], "script": button[1], "op": button[2]}
        if len(button) > 3:
            b["arg"] = button[3]
        c["Button"] = b
    if drive:
        c["DriveControl"] = {"control": drive}
    extra = {"scripts": scripts} if scripts else {}
    return obj(name, tag, active=active, parent=parent, components=c, **extra)


def ref(name, kind):
    return {"object": name, "component": kind}


def script(kind, **fields):
    return {"type": kind, "fields": fields}


def orbit_camera(target=None, garage=False, chase=False, **settings):
    fields = {"canDrag": True, "isGarage": garage, "distance": 8.0, "minDistance": 4.0,
              "maxDistance": 12.0, "yOffset": 1.5, "pinchSpeed": 0.05}
    if target:
        fields["target"] = target
    fields.update(settings)
    scripts = [script("CameraMove", **fields)]
    if chase:
        scripts.append(script("ChaseCamera"))
    return obj("MainCamera", position=[0.0, 4.0, -8.0], rotation=[20.0, 0.0, 0.0],
               components={"Camera": {"fieldOfView": 60}, "RigidBody": {"kinematic": True, "useGravity": False}},
               scripts=scripts)


def garage():
    paint_body = {"textures": [f"BodyPaint{k}" for k in range(27)], "rce": ref("Lineup", "CarLineup"),
                  "GTRmat": "Body0", "bmwmat": "Body1"}
    paint_rim = {"textures": [f"RimPaint{k}" for k in range(27)], "rce": ref("Lineup", "CarLineup")}
    for i in range(20):
        if i >= 2:
            paint_body[f"mat{i + 1}"] = f"Body{i}"
        paint_body[f"reset{i + 1}"] = f"BodyFactory{i}"
        paint_rim[f"rim{i + 1}"] = f"Rim{i}"
        paint_rim[f"reset{i + 1}"] = f"RimFactory{i}"
    return {"objects": [
        obj("Garage", scripts=[script("carpaintsystem", **paint_body), script("rimpaintsystem", **paint_rim)]),
        obj("Lineup", scripts=[script("CarLineup", carCount=20, cars=[f"LineupCar{i}" for i in range(20)])]),
        obj("Floor", position=[0.0, -0.5, 0.0], components={"Collider": {"shape": "box", "size": [40, 1, 40]}}),
        obj("ShowCar", position=[0.0, 0.6, 0.0]),
    ] + [
        obj(f"LineupCar{i}", active=i == 0, position=[0.0, 0.55, 0.0], rotation=[0.0, 150.0, 0.0],
            components={"RigidBody": {"mass": 1250}, "Collider": {"shape": "box", "size": [1.75, 0.9, 4.3]}},
            scripts=[script("Car", carIndex=i)])
        for i in range(20)
    ] + [
        obj("View0", position=[0.0, 2.0, -7.0]),
        obj("View1", position=[6.0, 1.5, 0.0]),
        obj("View2", position=[-4.0, 4.0, 5.0]),
        orbit_camera(target="ShowCar", garage=True, distance=6.0, minDistance=3.0, maxDistance=9.0,
                     yOffset=0.8),
        obj("ViewCamera", position=[0.0, 2.0, -9.0],
            components={"Camera": {"fieldOfView": 50, "renderTarget": "GarageViewTexture"}},
            scripts=[script("GarageCamera", target="ShowCar", points=["View0", "View1", "View2"])]),
        obj("Ads", scripts=[script("AdManager", BannerState=True, **AD_IDS, **AD_PACING)]),
        obj("Menu", scripts=[script("SceneMenu", lineup=ref("Lineup", "CarLineup"))]),
    ] + garage_ui()}


# Every button is at least TOUCH reference pixels across: 9 mm at a phone's 160 pixels per inch
# (57 px), with room to spare. The banner (320 x 50, top centre) and a margin keep the top
# BANNER_CLEAR pixels of the middle free of anything to read.
TOUCH = 58
MARGIN = 16
BANNER_CLEAR = 50 + MARGIN
SWATCH_PITCH = TOUCH + 4


def garage_ui():
    # Left, the palettes: a row of tabs (the zone's reset at its end) over the swatches, nine to a
    # row (four on a screen taller than wide, the reset in the last cell), low enough to leave the
    # car in view. Right, top down: the rewarded ad, the camera view and its three buttons, the
    # car choice; DRIVE and STAR PARK at the bottom. On a screen taller than wide the top of both
    # columns starts below the banner. Where the touch size grows (a phone), every target grows
    # with it, the grid's pitch too; the right column widens for three VIEW buttons abreast and
    # the camera's picture shrinks to make room for them.
    cols, rows = 9, 3
    pcols = 4
    prows = (27 + 1 + pcols - 1) // pcols
    down = BANNER_CLEAR - MARGIN
    column = [3, 0]  # the right column's width grows by three touches
    o = [
        ui("BestScore", [0, 0], [0, 0], [MARGIN, MARGIN], [300, 40], text="HighScore: 0", font=28, align="left",
           portrait={"offset": [MARGIN, BANNER_CLEAR]}),
        ui("WatchAdButton", [1, 0], [1, 0], [-MARGIN, 16], [240, 60], panel=BUTTON, text="WATCH AD",
           button=("Ads", "AdManager", "RequestRewarded"), portrait={"offset": [-MARGIN, 16 + down]},
           grow=[3, 1]),
        ui("ViewPanel", [1, 0], [1, 0], [-MARGIN, 84], [240, 140], panel=[1, 1, 1, 1], texture="GarageViewTexture",
           portrait={"offset": [-MARGIN, 84 + down]}, shift=[-2.53, 1], grow=[-2.06, -1.2]),
        ui("PrevCar", [1, 0], [1, 0], [-MARGIN - 124, 324], [116, 80], panel=BUTTON, text="<", font=48,
           button=("Lineup", "CarLineup", "previousCar"), portrait={"offset": [-MARGIN - 124, 324 + down]},
           shift=[-1.5, 0.8], grow=[1.5, 0.65]),
        ui("NextCar", [1, 0], [1, 0], [-MARGIN, 324], [116, 80], panel=BUTTON, text=">", font=48,
           button=("Lineup", "CarLineup", "nextCar"), portrait={"offset": [-MARGIN, 324 + down]},
           shift=[0, 0.8], grow=[1.5, 0.65]),
        # As wide as the column on a screen on its side; on one held upright the palette beside
        # them keeps them to the plain width.
        ui("DriveButton", [1, 1], [1, 1], [-MARGIN, -MARGIN], [240, 76], panel=ACCENT, text="DRIVE", font=36,
           button=("Menu", "SceneMenu", "ChooseCarAndPickTrack"), grow=[3, 0.7], portrait={"grow": [0, 0.7]}),
        ui("StarParkButton", [1, 1], [1, 1], [-MARGIN, -MARGIN - 84], [240, 60], panel=BUTTON, text="STAR PARK",
           button=("Menu", "SceneMenu", "LoadScene", 2), shift=[0, -0.7], grow=[3, 1], portrait={"grow": [0, 1]}),
    ]
    for k in range(3):
        o.append(ui(f"View{k + 1}Button", [1, 0], [1, 0], [-MARGIN - 84 * (2 - k), 232], [72, 60], panel=BUTTON,
                    text=f"VIEW {k + 1}", font=18, button=("ViewCamera", "GarageCamera", "SwitchTarget", k),
                    portrait={"offset": [-MARGIN - 84 * (2 - k), 232 + down]}, shift=[-(2 - k), -0.2],
                    grow=[1, 1]))
    o.append(obj("PaintTabs", scripts=[script("TabPages", pages=["BodyPalette", "RimPalette"],
                                              tabs=["BodyTab", "RimTab"])]))

    def cell(col, row, count_rows):
        """Offset and shift of a grid cell's bottom-left corner from the screen's bottom left,
        row 0 at the top of `count_rows`."""
        up = count_rows - 1 - row
        return ([MARGIN + SWATCH_PITCH * col, -MARGIN - SWATCH_PITCH * up], [col, -up])

    tab_cells, ptab_cells = 3, 2
    for z, (zone, kind, reset) in enumerate((("Body", "carpaintsystem", "resetcurrent"),
                                             ("Rim", "rimpaintsystem", "resetrimcurrent"))):
        at, shift = cell(tab_cells * z, 0, rows + 1)
        pat, pshift = cell(ptab_cells * z, 0, prows + 1)
        o.append(ui(f"{zone}Tab", [0, 1], [0, 1], at, [SWATCH_PITCH * tab_cells - 4, TOUCH], panel=TAB,
                    text=zone.upper() + " PAINT", font=20, button=("PaintTabs", "TabPages", "Show", z),
                    shift=shift, grow=[tab_cells, 1],
                    portrait={"offset": pat, "shift": pshift, "size": [SWATCH_PITCH * ptab_cells - 4, TOUCH],
                              "grow": [ptab_cells, 1]}))
        page = f"{zone}Palette"
        o.append(obj(page, "UI"))
        for k in range(27):
            row, col = divmod(k, cols)
            prow, pcol = divmod(k, pcols)
            at, shift = cell(col, row + 1, rows + 1)
            pat, pshift = cell(pcol, prow + 1, prows + 1)
            op = "changetexture" + (str(k) if k else "")
            o.append(ui(f"{zone}Swatch{k}", [0, 1], [0, 1], at, [TOUCH, TOUCH], parent=page,
                        texture=f"{zone}Paint{k}", button=("Garage", kind, op), shift=shift, grow=[1, 1],
                        portrait={"offset": pat, "shift": pshift}))
        # At the end of the tabs' row; in the grid's last cell on a screen taller than wide.
        at, shift = cell(2 * tab_cells, 0, rows + 1)
        pat, pshift = cell(pcols - 1, prows, prows + 1)
        o.append(ui(f"{zone}Reset", [0, 1], [0, 1], at, [SWATCH_PITCH * tab_cells - 4, TOUCH], parent=page,
                    panel=BUTTON, text="RESET", font=18, button=("Garage", kind, reset), shift=shift,
                    grow=[tab_cells, 1], portrait={"offset": pat, "shift": pshift, "size": [TOUCH, TOUCH],
                                                   "grow": [1, 1]}))
    o[0]["scripts"] = [script("highscoreget", hgstext=ref("BestScore", "TextLabel"))]
    return o


def track_select():
    o = [
        obj("TrackSelect"),
        obj("Ads", scripts=[script("AdManager", BannerState=False, **AD_IDS, **AD_PACING)]),
        obj("Menu", scripts=[script("SceneMenu")]),
        # Below the back button on a screen taller than wide, as it grows.
        ui("Title", [0.5, 0], [0.5, 0], [0, 80], [560, 60], text="CHOOSE A TRACK", font=44,
           portrait={"shift": [0, 1]}),
        ui("BackButton", [0, 0], [0, 0], [MARGIN, MARGIN], [160, 60], panel=BUTTON, text="GARAGE",
           button=("Menu", "SceneMenu", "LoadScene", 0), grow=[0, 1]),
    ]
    # One column; on a screen on its side, where a grown touch size leaves no room for five rows,
    # two: three on the left, two on the right.
    for k, (name, title, _) in enumerate(TRACKS):
        col, row = divmod(k, 3)
        o.append(ui(f"Track{k + 1}Button", [0.5, 0], [0.5, 0], [-220 + 440 * col, 150 + 96 * row], [420, 80],
                    panel=BUTTON, text=title.upper(), font=32, button=("Menu", "SceneMenu", "LoadScene", 3 + k),
                    shift=[0, row], grow=[0, 1],
                    portrait={"offset": [0, 150 + 96 * k], "shift": [0, k + 1]}))
    return {"objects": o}


def corner_controls(group, names, labels):
    """Steering in the bottom left and two pedals in the bottom right, under `group`: `names`
    and `labels` for left, right, gas and brake."""
    left, right, gas, brake = names
    gas_text, brake_text = labels
    return [
        ui(left, [0, 1], [0, 1], [20, -60], [120, 120], parent=group, panel=[0, 0, 0, 0.35],
           text="<", font=56, drive="left"),
        ui(right, [0, 1], [0, 1], [160, -60], [120, 120], parent=group, panel=[0, 0, 0, 0.35],
           text=">", font=56, drive="right"),
        ui(gas, [1, 1], [1, 1], [-20, -60], [120, 170], parent=group, panel=[0.1, 0.5, 0.1, 0.45],
           text=gas_text, font=28, drive="throttle"),
        ui(brake, [1, 1], [1, 1], [-160, -60], [120, 120], parent=group, panel=[0.5, 0.1, 0.1, 0.45],
           text=brake_text, font=24, drive="brake"),
    ]


def drive_controls(parent=None):
    """The on-screen pedals and steering, in the bottom corners, under one DriveControls object
    that hides them all."""
    return [obj("DriveControls", parent=parent)] + corner_controls(
        "DriveControls", ("SteerLeft", "SteerRight", "Gas", "Brake"), ("GAS", "BRAKE")) + [
        # Above the brake rather than beside it, so the pedals leave the bottom middle free.
        ui("Handbrake", [1, 1], [1, 1], [-160, -190], [120, 100], parent="DriveControls", panel=[0, 0, 0, 0.35],
           text="HAND", font=24, drive="handbrake", grow=[0, 0.3]),
        # Above the gas, out of the thumb's way while driving.
        ui("Reset", [1, 1], [1, 1], [-20, -250], [120, 64], parent="DriveControls", panel=[0.4, 0.3, 0, 0.45],
           text="RESET", font=22, drive="reset", grow=[0, 1]),
    ]


def walk_controls():
    """Thumbs walk the mover as the arrow keys do: turn in the bottom left, forward and back in
    the bottom right, where the pedals are on a track."""
    return [obj("WalkControls")] + corner_controls(
        "WalkControls", ("TurnLeft", "TurnRight", "Forward", "Back"), ("GO", "BACK"))


def star_park():
    objects = [
        obj("Ground", position=[0.0, -0.5, 0.0], components={"Collider": {"shape": "box", "size": [80, 1, 80]}}),
        obj("Mover", "Player", position=[0.0, 0.5, 0.0],
            components={"RigidBody": {"kinematic": True, "useGravity": False},
                        "Collider": {"shape": "capsule", "radius": 0.5, "height": 1.8, "center": [0, 0.4, 0]}},
            scripts=[script("Player", movementSpeed=10.0, turningSpeed=60.0)]),
        orbit_camera(),
        obj("Scoring", scripts=[script("ScoringSystem", scoreText="ScoreText")]),
        ui("ScoreText", [0.5, 0], [0.5, 0], [0, 80], [400, 50], text="SCORE:  0", font=36,
           portrait={"shift": [0, 1]}),
        obj("Menu", scripts=[script("SceneMenu")]),
        ui("BackButton", [0, 0], [0, 0], [MARGIN, MARGIN], [160, 60], panel=BUTTON, text="GARAGE",
           button=("Menu", "SceneMenu", "LoadScene", 0), grow=[0, 1]),
    ] + walk_controls()
    for k in range(8):
        a = math.radians(k * 45.0)
        name = f"PickupStar{k + 1}"
        objects.append(obj(name, "star", position=[round(12 * math.sin(a), 3), 1.0, round(12 * math.cos(a), 3)],
                           components={"AudioSource": {"clip": "sounds/star.wav"},
                                       "Collider": {"shape": "sphere", "radius": 0.8, "isTrigger": True}},
                           scripts=[script("CollectStar", collectSound=ref(name, "AudioSource"))]))
    return {"objects": objects}


def gate(name, position, heading, active=True):
    return obj(name, "points", active=active, position=[round(position[0], 3), 0.0, round(position[1], 3)],
               rotation=[0.0, round(heading, 3), 0.0],
               components={"Collider": {"shape": "box", "size": [ROAD_WIDTH + 4, 4.0, 1.0], "center": [0, 2.0, 0],
                                        "isTrigger": True}})


def track(title, points):
    pts, lengths = centre_line(points)
    total = lengths[-1]
    start, start_heading = at_length(pts, lengths, 0.0)
    car, car_heading = at_length(pts, lengths, -12.0)  # behind the start gate
    extent = max(max(abs(x), abs(z)) for x, z in points) + 40
    o = [
        obj("Track", components={"Track": {"controlPoints": [[x, 0.0, z] for x, z in points], "roadWidth": ROAD_WIDTH,
                                           "barrierHeight": BARRIER_HEIGHT,
                                           "barrierThickness": BARRIER_THICKNESS, "groundSize": round(extent * 2.5, 1)}}),
        obj("Car", "Player", position=[round(car[0], 3), 0.6, round(car[1], 3)], rotation=[0.0, round(car_heading, 3), 0.0],
            components={"RigidBody": {"mass": 1250}, "Collider": {"shape": "box", "size": [1.75, 0.9, 4.3], "center": [0, 0.6, 0]}},
            scripts=[script("Car", isPlayer=True, minimumImpact=5.0),
                     script("lapsystem", smanager=ref("Countdown", "sureManager"))]),
        orbit_camera(chase=True),
        obj("Hud"),
        # The minimap takes the top-left corner; the banner the top of the middle. The total and
        # the run's buttons stand at the top right, the time and laps below the banner, the
        # pedals and steering at the bottom corners with the speed between them (above them on a
        # screen too narrow for that).
        ui("TrackName", [0, 1], [0, 1], [MARGIN, -MARGIN], [300, 36], parent="Hud", text=title, font=24, align="left"),
        # Clear of the laps and time above, and wholly inside a panel with buttons when one shows
        # (above it, on a screen taller than wide), outline and all.
        ui("DriftScore", [0.5, 0.28], [0.5, 0.5], [0, 12], [420, 110], parent="Hud", active=False,
           text="DRIFTING!\n0", font=40, color=[1, 0.85, 0.2, 1], portrait={"offset": [0, -24]}),
        ui("TotalScore", [1, 0], [1, 0], [-MARGIN, MARGIN], [240, 80], parent="Hud", text="TOTAL SKOR\n0", font=28,
           align="right", portrait={"size": [180, 80]}),
        ui("DriftMessage", [0.5, 0.42], [0.5, 0.5], [0, 0], [400, 50], parent="Hud", active=False, text="",
           font=36, color=[0.4, 1, 0.5, 1]),
        # Side by side under the countdown; stacked on a narrow screen, between the minimap and
        # the run's buttons.
        ui("LapText", [0.5, 0], [0.5, 0], [-90, 108], [160, 36], parent="Hud", text="Lap: 0 /2", font=26,
           portrait={"offset": [0, 108]}),
        ui("LapTime", [0.5, 0], [0.5, 0], [90, 108], [160, 36], parent="Hud", text="time: 0:0", font=26,
           portrait={"offset": [0, 148]}),
        # Under the total, clear of the top row, the minimap and the pedals below: 76 px squares,
        # well over the 57 px (9 mm on a phone) a thumb needs.
        ui("PauseButton", [1, 0], [1, 0], [-16, 108], [76, 76], parent="Hud", panel=BUTTON, text="II", font=36,
           button=("Pause", "PauseMenu", "Pause"), grow=[0.7, 0.7]),
        ui("CameraButton", [1, 0], [1, 0], [-104, 108], [76, 76], parent="Hud", panel=BUTTON, text="CAM",
           font=24, button=("MainCamera", "ChaseCamera", "Toggle"), shift=[-0.7, 0], grow=[0.7, 0.7]),
        ui("Speed", [0.5, 1], [0.5, 1], [0, -20], [240, 84], parent="Hud", panel=[0, 0, 0, 0.35],
           text="0 km/h\nGEAR 1", font=30, portrait={"offset": [0, -306]},
           scripts=[script("SpeedReadout", label=ref("Speed", "TextLabel"))]),
        obj("Countdown", parent="Hud", components={
            "UIRect": {"anchor": [0.5, 0], "pivot": [0.5, 0], "offset": [0, BANNER_CLEAR - 6], "size": [220, 44]},
            **label("TIME: 180", 32)},
            scripts=[script("sureManager", finalPanel="TimeUp", SURE="DriveControls", MiniMap="MiniMapCamera")]),
        *drive_controls("Hud"),
        obj("DriftManager", scripts=[script(
            "driftManager",
            driftScore=ref("DriftScore", "TextLabel"),
            totalScore=ref("TotalScore", "TextLabel"),
            driftSuccessText=ref("DriftMessage", "TextLabel"),
            finishobj="Final Game",
            finishtotalscore=ref("FinishTotal", "TextLabel"),
            lpsystem=ref("Car", "lapsystem"))]),
        obj("Ads", scripts=[script("AdManager", BannerState=False, **AD_IDS, **AD_PACING)]),
        # Between two runs: the end of this one offers an interstitial, which the pacing may let by.
        obj("AskInterstitial", components={"Button": {"target": "Ads", "script": "AdManager",
                                                      "op": "OfferInterstitial"}}),
        obj("Menu", scripts=[script("SceneMenu", pressOnRunEnd=["AskInterstitial"], runEnd=["Final Game", "TimeUp"])]),
        obj("Pause", scripts=[script("PauseMenu", menu="PausePanel", button="PauseButton", controls="DriveControls",
                                     runOver=["Final Game", "TimeUp"])]),
        # The panels with buttons sit a little below the middle, clear of the laps and time above;
        # what of the HUD they overlap they cover whole.
        ui("Final Game", [0.5, 0.5], [0.5, 0.5], [0, PANEL_Y], [600, 460], panel=PANEL),
        ui("ResultTitle", [0.5, 0.5], [0.5, 0.5], [0, -190 + PANEL_Y], [500, 50], parent="Final Game", text="RESULTS", font=40),
        ui("FinishTotal", [0.5, 0.5], [0.5, 0.5], [0, -105 + PANEL_Y], [500, 90], parent="Final Game",
           text="TOTAL SKOR\n0", font=34),
        ui("TotalTime", [0.5, 0.5], [0.5, 0.5], [0, -30 + PANEL_Y], [500, 40], parent="Final Game", text="TotalTime: 0:0"),
        ui("HighText", [0.5, 0.5], [0.5, 0.5], [0, 15 + PANEL_Y], [500, 40], parent="Final Game", text="HighScore: 0"),
        ui("Bos", [0.5, 0.5], [0.5, 0.5], [0, 80 + PANEL_Y], [340, 70], parent="Final Game", panel=[1, 1, 1, 0.08]),
    ]
    for k in range(1, 6):
        o.append(ui(f"Star{k}", [0.5, 0.5], [0.5, 0.5], [-136 + 68 * (k - 1), 80 + PANEL_Y], [52, 52], parent="Final Game",
                    panel=[1, 0.82, 0.1, 1], texture="Star"))
    o += [
        ui("GarageButton", [0.5, 0.5], [0.5, 0.5], [-196, 175 + PANEL_Y], [180, 64], parent="Final Game", panel=BUTTON,
           text="GARAGE", button=("Countdown", "sureManager", "GoBack"), shift=[0, -0.05], grow=[0, 0.9]),
        ui("RetryButton", [0.5, 0.5], [0.5, 0.5], [0, 175 + PANEL_Y], [180, 64], parent="Final Game", panel=BUTTON,
           text="RETRY", button=("Menu", "SceneMenu", "RetryTrack"), shift=[0, -0.05], grow=[0, 0.9]),
        ui("NextTrackButton", [0.5, 0.5], [0.5, 0.5], [196, 175 + PANEL_Y], [180, 64], parent="Final Game", panel=ACCENT,
           text="NEXT TRACK", font=22, button=("Menu", "SceneMenu", "NextTrack"), shift=[0, -0.05], grow=[0, 0.9]),
        ui("TimeUp", [0.5, 0.5], [0.5, 0.5], [0, PANEL_Y], [520, 460], panel=PANEL, active=False),
        ui("TimeUpText", [0.5, 0.5], [0.5, 0.5], [0, -90 + PANEL_Y], [480, 70], parent="TimeUp", text="TIME UP!", font=48),
        ui("TimeUpGarage", [0.5, 0.5], [0.5, 0.5], [-130, 110 + PANEL_Y], [230, 64], parent="TimeUp", panel=BUTTON,
           text="GARAGE", button=("Countdown", "sureManager", "GoBack"), grow=[0, 0.9]),
        ui("TimeUpRetry", [0.5, 0.5], [0.5, 0.5], [130, 110 + PANEL_Y], [230, 64], parent="TimeUp", panel=ACCENT,
           text="RETRY", button=("Menu", "SceneMenu", "RetryTrack"), grow=[0, 0.9]),
        # Where the touch size grows, its buttons grow into the gaps between them and move apart; the
        # panel keeps its top, which either covers the laps and time wholly or clears them, and
        # grows only down to the speed. The results' and time-up panels' buttons grow in the room
        # they have.
        ui("PausePanel", [0.5, 0.5], [0.5, 0.5], [0, PANEL_Y], [420, 460], panel=PANEL, active=False,
           shift=[0, 0.1], grow=[0, 0.2]),
        ui("PausedTitle", [0.5, 0.5], [0.5, 0.5], [0, -170 + PANEL_Y], [380, 60], parent="PausePanel", text="PAUSED",
           font=44, shift=[0, -0.25]),
        ui("ResumeButton", [0.5, 0.5], [0.5, 0.5], [0, -70 + PANEL_Y], [300, 72], parent="PausePanel", panel=ACCENT,
           text="RESUME", font=30, button=("Pause", "PauseMenu", "Resume"), shift=[0, -0.4], grow=[0, 0.8]),
        ui("RestartButton", [0.5, 0.5], [0.5, 0.5], [0, 30 + PANEL_Y], [300, 72], parent="PausePanel", panel=BUTTON,
           text="RESTART", font=30, button=("Menu", "SceneMenu", "RetryTrack"), grow=[0, 0.8]),
        ui("PauseGarageButton", [0.5, 0.5], [0.5, 0.5], [0, 130 + PANEL_Y], [300, 72], parent="PausePanel", panel=BUTTON,
           text="GARAGE", font=30, button=("Menu", "SceneMenu", "LoadScene", 0), shift=[0, 0.4], grow=[0, 0.8]),
        obj("MiniMapCamera", position=[0.0, 150.0, 0.0], rotation=[90.0, 0.0, 0.0],
            components={"Camera": {"orthographic": True, "orthographicSize": round(extent, 1),
                                   "renderTarget": "MiniMapTexture"}},
            scripts=[script("miniCameraScript", MiniMapTarget="Car"),
                     script("GUIManager", MiniMapTexture="MiniMapTexture", MiniMapMaterial="MiniMapMaterial")]),
        gate("startpoint", start, start_heading),
    ]
    for k in range(1, 11):
        p, h = at_length(pts, lengths, total * k / 11.0)
        o.append(gate(f"Point{k}", p, h))
    return {"objects": o}


# Each track's place: its ground, sky and barrier paint, and what stands round it.
PLACES = {
    "track1.json": {"ground": "grass", "sky": "day", "barrier": "tyres", "trees": "tree", "stands": 3},
    "track2.json": {"ground": "grass", "sky": "dusk", "barrier": "stripes", "trees": "pine", "stands": 1},
    "track3.json": {"ground": "tarmac", "sky": "day", "barrier": "concrete", "trees": None, "stands": 4},
    "track4.json": {"ground": "sand", "sky": "haze", "barrier": "tyres", "trees": "cactus", "stands": 2},
    "track5.json": {"ground": "snow", "sky": "winter", "barrier": "tyres", "trees": "pine", "stands": 1},
}


def prop(kind, x, z, heading=0.0, scale=1.0, y=0.0):
    return [kind, round(x, 2), round(y, 2), round(z, 2), round(heading, 1), round(scale, 2)]


def clear_of_road(pts, x, z, margin):
    """True when (x, z) is at least `margin` metres from every sample of the centre line."""
    return all((x - px) ** 2 + (z - pz) ** 2 >= margin * margin for px, pz in pts[::4])


def track_scenery(name, points):
    """The Scenery object of a track: all of it off the road, beyond the barriers, and drawn
    only (no colliders), so it leaves the driving as it was."""
    place = PLACES[name]
    rng = random.Random(name)
    pts, lengths = centre_line(points)
    total = lengths[-1]
    half = ROAD_WIDTH / 2
    props = []
    start, heading = at_length(pts, lengths, 0.0)
    props.append(prop("gantry", start[0], start[1], heading))

    def beside(s, offset):
        (x, z), h = at_length(pts, lengths, s)
        a = math.radians(h)
        # Rightward of the heading (0 along +z, clockwise from above) is (cos, -sin).
        return x + math.cos(a) * offset, z - math.sin(a) * offset, h

    # Stands face the road along the main straight, past the gantry, on the outside.
    for k in range(place["stands"]):
        s = 30.0 + 34.0 * k
        for side in (1, -1):
            x, z, h = beside(s, side * (half + 16))
            if clear_of_road(pts, x, z, half + 12):
                props.append(prop("stand", x, z, h + (90 if side > 0 else -90)))
                break
    # Cones and tyre stacks just outside the walls, where the road bends most.
    step = 6.0
    for k in range(int(total / step)):
        s = k * step
        _, h0 = at_length(pts, lengths, s - 8)
        _, h1 = at_length(pts, lengths, s + 8)
        bend = (h1 - h0 + 180) % 360 - 180
        if abs(bend) < 12:
            continue
        outside = -1 if bend > 0 else 1
        if k % 2 == 0:
            x, z, h = beside(s, outside * (half + 2.2))
            if clear_of_road(pts, x, z, half + 1.5):
                props.append(prop("tyres", x, z, h))
        else:
            x, z, h = beside(s, outside * (half + 3.4))
            if clear_of_road(pts, x, z, half + 2.5):
                props.append(prop("cone", x, z, h))
    # Trees in loose rows along the course, and a scatter farther out.
    kind = place["trees"]
    if kind:
        for k in range(int(total / 9.0)):
            side = 1 if rng.random() < 0.5 else -1
            x, z, _ = beside(k * 9.0 + rng.uniform(0, 6), side * (half + rng.uniform(12, 45)))
            if clear_of_road(pts, x, z, half + 9):
                props.append(prop(kind, x, z, rng.uniform(0, 360), rng.uniform(0.8, 1.4)))
    else:
        # A car park of a track: rows of cones marking out the lot, and lamp-lit stands.
        for k in range(int(total / 14.0)):
            x, z, h = beside(k * 14.0, (half + 10) * (1 if k % 2 else -1))
            if clear_of_road(pts, x, z, half + 6):
                props.append(prop("cone", x, z, h))
    return obj("Scenery", components={"Scenery": {"ground": place["ground"], "sky": place["sky"],
                                                  "barrier": place["barrier"], "props": props}})


def showroom_ui():
    """The card of the car on show (its name and figures, which a script fills from its car
    data) and a frame round the swatch of each palette that the car wears."""
    o = [
        # Narrower on a screen taller than wide, clear of the right-hand column as it widens.
        ui("CarName", [0, 0], [0, 0], [16, 112], [460, 44], text="", font=34, align="left",
           color=[1, 0.8, 0.3, 1], portrait={"size": [420, 44], "grow": [-3, 0]}),
        ui("CarFigures", [0, 0], [0, 0], [16, 158], [460, 84], text="", font=22, align="left",
           portrait={"size": [420, 84], "grow": [-3, 0]}),
    ]
    o[0]["scripts"] = [script("CarFigures", lineup=ref("Lineup", "CarLineup"), nameLabel=ref("CarName", "TextLabel"),
                              figuresLabel=ref("CarFigures", "TextLabel"))]
    for zone in ("Body", "Rim"):
        bars = [f"{zone}Mark{side}" for side in ("Top", "Bottom", "Left", "Right")]
        o += [ui(b, [0, 1], [0, 1], [0, 0], [4, 4], panel=[1, 1, 1, 1], active=False) for b in bars]
        o.append(obj(f"{zone}Marker", scripts=[script("SwatchMark", lineup=ref("Lineup", "CarLineup"), paint=zone,
                                                      swatches=[f"{zone}Swatch{k}" for k in range(27)], bars=bars)]))
    return o


def garage_scenery():
    """The showroom: its hall, and the turntable the car on show stands on."""
    return obj("Showroom", components={"Scenery": {"ground": "showroom", "sky": "indoor", "barrier": "concrete",
                                                   "props": [prop("hall", 0, 0), prop("plinth", 0, 0)]}})


def write(name, scene):
    (SCENES / name).write_text(json.dumps(scene, indent=1) + "\n")


def main():
    shop = garage()
    shop["objects"] += showroom_ui() + [garage_scenery()]
    write("garage.json", shop)
    write("track_select.json", track_select())
    write("star_park.json", star_park())
    for name, title, points in TRACKS:
        scene = track(title, points)
        scene["objects"].append(track_scenery(name, points))
        write(name, scene)


if __name__ == "__main__":
    main()
