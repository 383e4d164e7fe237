#!/usr/bin/env python3
"""Drives each keyboard style on tracks 3-7 through drift's driver interface and prints a row a
run: finished?, lap time, total, stars, drift share of the lap, longest time on the roof or
side during the lap, share of sliding frames in first gear, highest rpm.

usage: tools/drivers/run_drivers.py [--drift PATH] [--styles a,b] [--tracks 3,4]
"""
import argparse
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from drift_link import DEFAULT_DRIFT, STEP, run, track_centre  # noqa: E402
from styles import STYLES  # noqa: E402


def text_of(report, name):
    for o in report["objects"]:
        if o["name"] == name:
            return o
    return {}


def summary(states, report):
    finished = text_of(report, "Final Game").get("active", False)
    lap = [s for s in states if not s["runOver"]]
    drifting = [s for s in lap if s["drifting"]]
    longest = streak = 0
    for s in lap:
        streak = streak + 1 if s["up"][1] < 0.5 else 0
        longest = max(longest, streak)
    total = text_of(report, "FinishTotal" if finished else "TotalScore").get("text", "")
    return {
        "finished": "yes" if finished else "no",
        "lap": f"{len(lap) * STEP:.1f}" if finished else "-",
        "total": total.split()[-1] if total else "-",
        "stars": sum(1 for k in range(1, 6) if text_of(report, f"Star{k}").get("active")),
        "drift": f"{100 * len(drifting) / max(1, len(lap)):.0f}%",
        "roof": f"{longest * STEP:.1f}",
        "first": f"{100 * sum(1 for s in drifting if s['gear'] == 1) / max(1, len(drifting)):.0f}%",
        "rpm": f"{max(s['rpm'] for s in states):.0f}",
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--drift", default=str(DEFAULT_DRIFT))
    ap.add_argument("--styles", default=",".join(STYLES))
    ap.add_argument("--tracks", default="3,4,5,6,7")
    a = ap.parse_args()
    cols = ["finished", "lap", "total", "stars", "drift", "roof", "first", "rpm"]
    print(f"{'style':10} {'track':5} " + " ".join(f"{c:>8}" for c in cols))
    for style in a.styles.split(","):
        for track in (int(t) for t in a.tracks.split(",")):
            states, report = run(a.drift, track, STYLES[style](track_centre(track)))
            row = summary(states, report)
            print(f"{style:10} {track:5} " + " ".join(f"{row[c]!s:>8}" for c in cols), flush=True)


if __name__ == "__main__":
    main()
