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

SCENES = pathlib.Path(__file__).resolve().parent.parent / "assets" / "scenes"

TRACKS = [
    # file, ring radius, ring stretch along z
    ("track1.json", 60.0, 1.0),
    ("track2.json", 80.0, 1.4),
    ("track3.json", 70.0, 0.7),
    ("track4.json", 90.0, 1.2),
    ("track5.json", 55.0, 1.8),
]

AD_IDS = {
    "AndroidAdsID": "drift-local-app",
    "BannerAndroidAdsID": "drift-local-banner",
    "InterstitialAndroidAdsID": "drift-local-interstitial",
    "RewardedAndroidAdsID": "drift-local-rewarded",
}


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


def label(text, size=24):
    return {"TextLabel": {"text": text, "fontSize": size}}


def ref(name, kind):
    return {"object": name, "component": kind}


def script(kind, **fields):
    return {"type": kind, "fields": fields}


def orbit_camera(target=None, garage=False, **settings):
    fields = {"canDrag": True, "isGarage": garage, "distance": 8.0, "minDistance": 4.0,
              "maxDistance": 12.0, "yOffset": 1.5, "pinchSpeed": 0.05}
    if target:
        fields["target"] = target
    fields.update(settings)
    return obj("MainCamera", position=[0.0, 4.0, -8.0], rotation=[20.0, 0.0, 0.0],
               components={"Camera": {"fieldOfView": 60}, "RigidBody": {"kinematic": True, "useGravity": False}},
               scripts=[script("CameraMove", **fields)])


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
        obj("Lineup", scripts=[script("CarLineup", carCount=20)]),
        obj("ShowCar", position=[0.0, 0.0, 0.0]),
        obj("View0", position=[0.0, 2.0, -7.0]),
        obj("View1", position=[6.0, 1.5, 0.0]),
        obj("View2", position=[-4.0, 4.0, 5.0]),
        orbit_camera(target="ShowCar", garage=True, distance=6.0, minDistance=3.0, maxDistance=9.0,
                     yOffset=0.8),
        obj("ViewCamera", position=[0.0, 2.0, -9.0], components={"Camera": {"fieldOfView": 50, "depth": -1}},
            scripts=[script("GarageCamera", target="ShowCar", points=["View0", "View1", "View2"])]),
        obj("Ads", scripts=[script("AdManager", BannerState=True, **AD_IDS)]),
        obj("BestScore", components=label("HighScore: 0"),
            scripts=[script("highscoreget", hgstext=ref("BestScore", "TextLabel"))]),
    ]}


def track_select():
    return {"objects": [
        obj("TrackSelect"),
        obj("Title", components=label("CHOOSE A TRACK", 36)),
        obj("Ads", scripts=[script("AdManager", BannerState=False, **AD_IDS)]),
    ]}


def star_park():
    objects = [
        obj("Ground"),
        obj("Mover", "Player", position=[0.0, 0.5, 0.0],
            components={"RigidBody": {"kinematic": True, "useGravity": False}},
            scripts=[script("Player", movementSpeed=10.0, turningSpeed=60.0)]),
        orbit_camera(),
        obj("Scoring", scripts=[script("ScoringSystem", scoreText="ScoreText")]),
        obj("ScoreText", components=label("SCORE:  0", 32)),
    ]
    for k in range(8):
        a = math.radians(k * 45.0)
        name = f"PickupStar{k + 1}"
        objects.append(obj(name, "star", position=[round(12 * math.sin(a), 3), 1.0, round(12 * math.cos(a), 3)],
                           components={"AudioSource": {"clip": "sounds/star.wav"}},
                           scripts=[script("CollectStar", collectSound=ref(name, "AudioSource"))]))
    return {"objects": objects}


def track(radius, stretch):
    def marker(i):
        return [round(radius * math.sin(math.radians(i * 36.0)), 3), 0.0,
                round(radius * stretch * math.cos(math.radians(i * 36.0)), 3)]

    o = [
        obj("Car", "Player", position=marker(0),
            scripts=[script("lapsystem", smanager=ref("Countdown", "sureManager"))]),
        orbit_camera(),
        obj("Hud"),
        obj("DriftScore", parent="Hud", active=False, components=label("DRIFTING!\n0", 40)),
        obj("TotalScore", parent="Hud", components=label("TOTAL SKOR\n0", 28)),
        obj("DriftMessage", parent="Hud", active=False, components=label("", 32)),
        obj("LapText", parent="Hud", components=label("Lap: 0 /2")),
        obj("LapTime", parent="Hud", components=label("time: 0:0")),
        obj("Countdown", parent="Hud", components=label("TIME: 180"),
            scripts=[script("sureManager", finalPanel="TimeUp", SURE="DriveControls", MiniMap="MiniMapCamera")]),
        obj("DriveControls", parent="Hud"),
        obj("DriftManager", scripts=[script(
            "driftManager",
            driftScore=ref("DriftScore", "TextLabel"),
            totalScore=ref("TotalScore", "TextLabel"),
            driftSuccessText=ref("DriftMessage", "TextLabel"),
            finishobj="Final Game",
            finishtotalscore=ref("FinishTotal", "TextLabel"),
            lpsystem=ref("Car", "lapsystem"))]),
        obj("Final Game"),
        obj("FinishTotal", parent="Final Game", components=label("TOTAL SKOR\n0", 36)),
        obj("TotalTime", parent="Final Game", components=label("TotalTime: 0:0")),
        obj("HighText", parent="Final Game", components=label("HighScore: 0")),
        obj("Bos", parent="Final Game"),
    ]
    for k in range(1, 6):
        o.append(obj(f"Star{k}", parent="Final Game", position=[-80.0 + 40.0 * k, 0.0, 0.0]))
    o += [
        obj("TimeUp", active=False),
        obj("TimeUpText", parent="TimeUp", components=label("TIME UP!", 48)),
        obj("MiniMapCamera", position=[0.0, 120.0, 0.0], rotation=[90.0, 0.0, 0.0],
            components={"Camera": {"orthographic": True, "orthographicSize": radius * 1.2,
                                   "renderTarget": "MiniMapTexture"}},
            scripts=[script("miniCameraScript", MiniMapTarget="Car"),
                     script("GUIManager", MiniMapTexture="MiniMapTexture", MiniMapMaterial="MiniMapMaterial")]),
        obj("startpoint", "points", position=marker(0)),
    ]
    for k in range(1, 11):
        o.append(obj(f"Point{k}", "points", position=marker(k if k < 10 else 9.5)))
    return {"objects": o}


def write(name, scene):
    (SCENES / name).write_text(json.dumps(scene, indent=1) + "\n")


def main():
    write("garage.json", garage())
    write("track_select.json", track_select())
    write("star_park.json", star_park())
    for name, radius, stretch in TRACKS:
        write(name, track(radius, stretch))


if __name__ == "__main__":
    main()
