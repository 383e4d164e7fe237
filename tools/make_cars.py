#!/usr/bin/env python3
"""Writes assets/cars/car00.json ... car19.json: the garage line-up's car data.

Car 0 is the reference coupe the handling was tuned on. The other nineteen move only what the
tuning showed to be safe, each within the range that was driven: mass within 15 % of car 0,
engine torque scale, front weight share 48-55 %, grip 0.95-1.10, steering lock 40-50 degrees,
and the body's size. Everything else is car 0's. The collider box follows the body, with its
bottom kept 0.15 m above the ground at rest. Colours are in assets/library.json, not here.

Deterministic: the same script writes the same files.
"""
import json
import pathlib
import random
import re

NAMES = [
    "Tovaro Coupe", "Quenby Sport", "Ilsenne", "Darvok Twin", "Korrand", "Pellix Coupe",
    "Umbrel", "Varsk Sport", "Yorrin", "Zanthel", "Caddow Twin", "Felmora", "Griskel Sport",
    "Hollin Coupe", "Jessamar", "Lurien", "Nobrek Sport", "Orvane", "Ristel Twin", "Wendmar",
]

# Line-up car 0, field for field as CarParams' defaults.
REFERENCE = {
    "body": {"mass": 1250, "colliderSize": [1.75, 0.6, 4.3], "colliderOffset": 0.0,
             "colliderChamfer": 0.2, "colliderRounding": 0.97, "friction": 0.3,
             "restitution": 0.1, "minimumImpact": 5},
    "look": {"length": 4.3, "width": 1.75, "height": 1.3},
    "chassis": {"wheelbase": 2.5, "frontTrack": 1.5, "rearTrack": 1.5, "frontWeight": 0.5,
                "comHeight": 0.45, "rollCentre": 0.5},
    "wheels": {"radius": 0.32, "inertia": 1.2, "hardpointHeight": 0.543, "restLength": 0.3,
               "minLength": 0.08, "minGroundNormal": 0.7},
    "suspension": {"frontSpring": 37000, "rearSpring": 46000, "bumpDamping": 2000,
                   "reboundDamping": 3300, "frontAntiRoll": 12000, "rearAntiRoll": 18000},
    "tire": {"mu": 1.05, "peakSlipRatio": 0.1, "peakSlip": 0.1405, "shape": 1.4,
             "loadSensitivity": 0.1, "referenceLoad": 3000, "maxLoad": 12000, "grip": 1.0,
             "rearGrip": 0.92, "crawlSpeed": 1.5, "rollingResistance": 0.015},
    "drift": {"slipThreshold": 0.25, "slipFloorSpeed": 1.0},
    "engine": {"torqueCurve": [[1000, 250], [2000, 320], [3000, 380], [4000, 420],
                               [5000, 410], [6000, 380], [7000, 330]],
               "torqueScale": 1.0, "fuelCutRpm": 7000, "idleRpm": 1000, "inertia": 0.15},
    "gearbox": {"ratios": [3.6, 2.2, 1.5, 1.15, 0.95], "reverse": 1.8, "finalDrive": 3.9,
                "efficiency": 0.85, "upshiftRpm": 6500, "downshiftRpm": 5200,
                "shiftInterval": 0.4, "reverseSpeed": 0.5, "reverseDelay": 0.4},
    "brakes": {"front": 2000, "rear": 1200, "handbrake": 5000},
    "aero": {"drag": 0.39},
    "steering": {"maxLock": 45, "lockSpeed": 12, "minLock": 10, "rate": 5, "returnRate": 10},
    "assists": {"tractionLimiter": 1, "countersteer": 1, "spinGuard": 1, "yawDamping": 0,
                "slideGuard": 1, "tractionSteer": 0.3, "tractionSideRatio": 0.15, "tractionSlip": 0.15,
                "tractionSlipCap": 0.6, "tractionBand": 0.1, "countersteerGain": 0.8,
                "spinGuardStart": 35, "spinGuardEnd": 60, "spinGuardYawRate": 3.0,
                "yawDampingRate": 0.5, "slideGuardStart": 35, "slideGuardEnd": 55,
                "slideGuardRate": 10, "slideGuardCloseRate": 3, "slideGuardCloseFree": 5,
                "slideGuardSpeed": 3,
                "padDeadZone": 0.1, "padCurve": 1.5},
}

# The ranges the other cars are drawn from.
MASS_SPREAD = 0.15
TORQUE_SCALE = (0.88, 1.15)
FRONT_WEIGHT = (0.48, 0.55)
GRIP = (0.95, 1.10)
LOCK = (40.0, 50.0)
LENGTH = (4.05, 4.60)
WIDTH = (1.68, 1.86)
HEIGHT = (1.18, 1.42)


def variant(rng, name):
    car = json.loads(json.dumps(REFERENCE))
    ref = REFERENCE
    u = rng.uniform
    car["body"]["mass"] = round(ref["body"]["mass"] * (1 + u(-MASS_SPREAD, MASS_SPREAD)))
    car["engine"]["torqueScale"] = round(u(*TORQUE_SCALE), 3)
    car["chassis"]["frontWeight"] = round(u(*FRONT_WEIGHT), 3)
    car["tire"]["grip"] = round(u(*GRIP), 3)
    car["steering"]["maxLock"] = round(u(*LOCK) * 2) / 2
    look = {"length": round(u(*LENGTH), 2), "width": round(u(*WIDTH), 2),
            "height": round(u(*HEIGHT), 2)}
    car["look"] = look
    # The collider is the body's lower part: as wide and long, 0.6 m tall on car 0's 1.30 m body,
    # bottom 0.15 m above the ground, so that its middle (where a wall pushes) is near the centre
    # of mass and a wall hit does not roll the car.
    collider_height = round(ref["body"]["colliderSize"][1] * look["height"]
                            / ref["look"]["height"], 3)
    car["body"]["colliderSize"] = [look["width"], collider_height, look["length"]]
    bottom = (ref["chassis"]["comHeight"] + ref["body"]["colliderOffset"]
              - ref["body"]["colliderSize"][1] / 2)
    car["body"]["colliderOffset"] = round(collider_height / 2 + bottom
                                          - ref["chassis"]["comHeight"], 3)
    return {"name": name, **car}


def dump(car):
    """JSON with one field a line and short number lists kept on their line."""
    text = json.dumps(car, indent=1)
    number_list = re.compile(r"\[\s*(-?[\d.]+(?:,\s*-?[\d.]+)*)\s*\]")
    text = number_list.sub(lambda m: "[" + ", ".join(re.split(r",\s*", m.group(1))) + "]", text)
    # The torque curve: one [rpm, N·m] pair after another on one line.
    return re.sub(r"\[\s*((?:\[[^\[\]]*\],?\s*)+)\]",
                  lambda m: "[" + ", ".join(re.findall(r"\[[^\[\]]*\]", m.group(1))) + "]",
                  text) + "\n"


def main():
    out_dir = pathlib.Path(__file__).resolve().parent.parent / "assets" / "cars"
    out_dir.mkdir(parents=True, exist_ok=True)
    rng = random.Random(20)
    cars = [{"name": NAMES[0], **REFERENCE}]
    cars += [variant(rng, name) for name in NAMES[1:]]
    for i, car in enumerate(cars):
        (out_dir / f"car{i:02d}.json").write_text(dump(car))


if __name__ == "__main__":
    main()
