#!/usr/bin/env python3
"""Writes the track scenes (build indices 3 to 7) into assets/scenes/.

Every track holds the same run objects (car, drift and lap labels, countdown, results and
time-up panels, minimap camera) and its own ring of checkpoint markers. Run it again after
changing the layout here; the scene files are committed.
"""
import json
import math
import pathlib

TRACKS = [
    # file, ring radius, ring stretch along z
    ("track1.json", 60.0, 1.0),
    ("track2.json", 80.0, 1.4),
    ("track3.json", 70.0, 0.7),
    ("track4.json", 90.0, 1.2),
    ("track5.json", 55.0, 1.8),
]


def obj(name, tag="Untagged", active=True, parent=None, position=None, **extra):
    o = {"name": name, "tag": tag}
    if not active:
        o["active"] = False
    if parent:
        o["parent"] = parent
    if position:
        o["position"] = position
    o.update(extra)
    return o


def label(text, size=24):
    return {"TextLabel": {"text": text, "fontSize": size}}


def ref(name, kind):
    return {"object": name, "component": kind}


def track(radius, stretch):
    objects = []
    marker = lambda i: [round(radius * math.sin(math.radians(i * 36.0)), 3), 0.0,
                        round(radius * stretch * math.cos(math.radians(i * 36.0)), 3)]
    objects.append(obj("Car", "Player", position=marker(0),
                       scripts=[{"type": "lapsystem", "fields": {"smanager": ref("Countdown", "sureManager")}}]))
    objects.append(obj("Hud"))
    objects.append(obj("DriftScore", parent="Hud", active=False, components=label("DRIFTING!\n0", 40)))
    objects.append(obj("TotalScore", parent="Hud", components=label("TOTAL SKOR\n0", 28)))
    objects.append(obj("DriftMessage", parent="Hud", active=False, components=label("", 32)))
    objects.append(obj("LapText", parent="Hud", components=label("Lap: 0 /2")))
    objects.append(obj("LapTime", parent="Hud", components=label("time: 0:0")))
    objects.append(obj("Countdown", parent="Hud", components=label("TIME: 180"),
                       scripts=[{"type": "sureManager", "fields": {
                           "finalPanel": "TimeUp", "SURE": "DriveControls", "MiniMap": "MiniMapCamera"}}]))
    objects.append(obj("DriveControls", parent="Hud"))
    objects.append(obj("DriftManager", scripts=[{"type": "driftManager", "fields": {
        "driftScore": ref("DriftScore", "TextLabel"),
        "totalScore": ref("TotalScore", "TextLabel"),
        "driftSuccessText": ref("DriftMessage", "TextLabel"),
        "finishobj": "Final Game",
        "finishtotalscore": ref("FinishTotal", "TextLabel"),
        "lpsystem": ref("Car", "lapsystem")}}]))
    objects.append(obj("Final Game"))
    objects.append(obj("FinishTotal", parent="Final Game", components=label("TOTAL SKOR\n0", 36)))
    objects.append(obj("TotalTime", parent="Final Game", components=label("TotalTime: 0:0")))
    objects.append(obj("HighText", parent="Final Game", components=label("HighScore: 0")))
    objects.append(obj("Bos", parent="Final Game"))
    for k in range(1, 6):
        objects.append(obj(f"Star{k}", parent="Final Game", position=[-80.0 + 40.0 * k, 0.0, 0.0]))
    objects.append(obj("TimeUp", active=False))
    objects.append(obj("TimeUpText", parent="TimeUp", components=label("TIME UP!", 48)))
    objects.append(obj("MiniMapCamera", position=[0.0, 120.0, 0.0]))
    objects.append(obj("startpoint", "points", position=marker(0)))
    for k in range(1, 11):
        objects.append(obj(f"Point{k}", "points", position=marker(k if k < 10 else 9.5)))
    return {"objects": objects}


def main():
    scenes = pathlib.Path(__file__).resolve().parent.parent / "assets" / "scenes"
    for name, radius, stretch in TRACKS:
        (scenes / name).write_text(json.dumps(track(radius, stretch), indent=1) + "\n")


if __name__ == "__main__":
    main()
