#!/usr/bin/env python3
"""Writes assets/library.json: the process-wide textures and materials.

Twenty cars each have a body and a rim material with a factory texture; the garage offers 27
body and 27 rim palette textures; the minimap renders into a render texture. Plain colours for
now: the content tool replaces them with images.
"""
import colorsys
import json
import pathlib


def hsv(h, s, v):
    return [round(c, 3) for c in colorsys.hsv_to_rgb(h % 1.0, s, v)]


def main():
    textures, materials = {}, {}
    for i in range(20):
        textures[f"BodyFactory{i}"] = {"color": hsv(i / 20.0, 0.75, 0.85)}
        textures[f"RimFactory{i}"] = {"color": hsv(i / 20.0 + 0.5, 0.15, 0.75)}
    for k in range(27):  # images from tools/make_paints.py
        textures[f"BodyPaint{k}"] = {"file": f"textures/paint/body{k}.png"}
        textures[f"RimPaint{k}"] = {"file": f"textures/paint/rim{k}.png"}
    textures["Star"] = {"file": "textures/ui/star.png"}  # tools/make_star_texture.py
    textures["MiniMapTexture"] = {"renderTarget": [256, 256]}
    textures["GarageViewTexture"] = {"renderTarget": [320, 200]}
    for i in range(20):
        materials[f"Body{i}"] = {"texture": f"BodyFactory{i}"}
        materials[f"Rim{i}"] = {"texture": f"RimFactory{i}"}
    materials["MiniMapMaterial"] = {"texture": "MiniMapTexture"}
    out = pathlib.Path(__file__).resolve().parent.parent / "assets" / "library.json"
    out.write_text(json.dumps({"textures": textures, "materials": materials}, indent=1) + "\n")


if __name__ == "__main__":
    main()
