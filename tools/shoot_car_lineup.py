#!/usr/bin/env python3
"""Writes docs/screenshots/cars.png: the twenty line-up cars side by side, drawn by the game.

A throwaway scene (in a temporary folder) stands the cars in four rows of five on a floor,
each turned to show its side and a little of its front, under a camera from above; the drift command renders
it and takes the screenshot. Needs a display (run it under xvfb-run -a) and a built drift:
    xvfb-run -a tools/shoot_car_lineup.py [build/default/src/drift]
"""
import json
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
COLUMNS, ROWS = 5, 4
ACROSS, DEEP = 3.4, 6.5  # m between the cars' centres


def scene():
    objects = [
        {"name": "Floor", "tag": "Untagged", "position": [0.0, -0.5, 0.0],
         "components": {"Collider": {"shape": "box", "size": [60, 1, 60]}}},
        {"name": "Camera", "tag": "Untagged", "position": [0.0, 12.0, -30.0],
         "rotation": [21.0, 0.0, 0.0], "components": {"Camera": {"fieldOfView": 34}}},
    ]
    for i in range(COLUMNS * ROWS):
        col, row = i % COLUMNS, i // COLUMNS
        x = (col - (COLUMNS - 1) / 2) * ACROSS
        z = ((ROWS - 1) / 2 - row) * DEEP
        objects.append({
            "name": f"Car{i}", "tag": "Untagged", "position": [x, 0.55, z],
            "rotation": [0.0, 120.0, 0.0],
            "components": {"RigidBody": {"mass": 1250},
                           "Collider": {"shape": "box", "size": [1.75, 0.9, 4.3]}},
            "scripts": [{"type": "Car", "fields": {"carIndex": i}}]})
    return {"objects": objects}


def main():
    drift = sys.argv[1] if len(sys.argv) > 1 else str(ROOT / "build" / "default" / "src" / "drift")
    out = ROOT / "docs" / "screenshots" / "cars.png"
    with tempfile.TemporaryDirectory() as tmp:
        path = pathlib.Path(tmp) / "lineup.json"
        path.write_text(json.dumps(scene()))
        subprocess.run([drift, "--scene", str(path), "--seconds", "1", "--size", "1600x900",
                        "--store", str(pathlib.Path(tmp) / "store"), "--screenshot", str(out)],
                       check=True)


if __name__ == "__main__":
    main()
