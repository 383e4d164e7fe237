#!/usr/bin/env python3
"""Writes the game's fonts cut down to the glyphs it bakes, for the web's preloaded data.

The renderer bakes printable ASCII (32-126) and a short list of extra code points (the
kExtraCodes table in src/platform/render/font.cpp, read from there so the two cannot drift
apart); every other character is drawn as '?'. So a font holding just those glyphs, their
advances and their kerning draws every text exactly as the full one does, at a few percent of
its size. The desktop keeps the full fonts.

Usage: tools/subset_fonts.py OUT_DIR [--assets DIR]
Writes OUT_DIR/<name>.ttf for each font in the assets' fonts/ folder, and its LICENSE beside
them. Also names any character in the scene files that no font bakes (it would show as '?').
Needs fontTools (Debian's python3-fonttools, installed by scripts/setup web).
"""
import argparse
import json
import pathlib
import re
import shutil
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FONT_SOURCE = ROOT / "src" / "platform" / "render" / "font.cpp"

try:
    from fontTools import subset
    from fontTools.ttLib import TTFont
except ImportError:
    # A Python of its own first on PATH does not see Debian's packages.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        from fontTools import subset
        from fontTools.ttLib import TTFont
    except ImportError:
        sys.exit("subset_fonts: fontTools is missing: run scripts/setup web")


def baked_code_points(source):
    """Printable ASCII and the renderer's extra code points, as font.cpp lists them."""
    text = source.read_text(encoding="utf-8")
    table = re.search(r"kExtraCodes\[\]\s*=\s*\{(.*?)\};", text, re.S)
    if not table:
        sys.exit(f"subset_fonts: {source}: no kExtraCodes table found")
    body = re.sub(r"//[^\n]*", "", table.group(1))
    extra = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]+)", body)]
    if not extra:
        sys.exit(f"subset_fonts: {source}: kExtraCodes holds no code points")
    return sorted(set(range(32, 127)) | set(extra))


def scene_texts(value):
    """Every string in a scene file's JSON value."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from scene_texts(v)
    elif isinstance(value, list):
        for v in value:
            yield from scene_texts(v)


def unbaked_characters(scenes, baked):
    missing = {}
    for path in sorted(scenes.glob("*.json")):
        for text in scene_texts(json.loads(path.read_text(encoding="utf-8"))):
            for ch in text:
                if ord(ch) >= 32 and ord(ch) not in baked:  # line breaks are layout
                    missing.setdefault(ch, path.name)
    return missing


def subset_font(source, target, code_points):
    options = subset.Options()
    # Only the outlines, metrics and kerning the renderer reads, no hinting and no names
    # beyond what a valid font needs.
    options.layout_features = ["kern"]
    options.hinting = False
    options.notdef_outline = True
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]
    options.drop_tables += ["FFTM", "GDEF", "GSUB", "MATH", "hdmx", "VDMX", "LTSH"]
    font = TTFont(str(source))
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=code_points)
    subsetter.subset(font)
    font.save(str(target))


def pair_kerning(font, first, second):
    """The kerning of two glyphs as stb_truetype reads it: GPOS if there is one, else 'kern'.

    stb takes the first pair-adjustment subtable whose coverage holds the first glyph, and
    reads only x-advance values; the same walk here shows whether the subset kerns the same.
    """
    if "GPOS" in font:
        for lookup in font["GPOS"].table.LookupList.Lookup:
            if lookup.LookupType != 2:
                continue
            for table in lookup.SubTable:
                if first not in table.Coverage.glyphs:
                    continue
                if table.ValueFormat1 != 4 or table.ValueFormat2 != 0:
                    return 0
                if table.Format == 1:
                    index = table.Coverage.glyphs.index(first)
                    for record in table.PairSet[index].PairValueRecord:
                        if record.SecondGlyph == second:
                            return record.Value1.XAdvance or 0
                    continue
                if table.Format == 2:
                    c1 = table.ClassDef1.classDefs.get(first, 0)
                    c2 = table.ClassDef2.classDefs.get(second, 0)
                    value = table.Class1Record[c1].Class2Record[c2].Value1
                    return (value.XAdvance or 0) if value else 0
                return 0
        return 0
    if "kern" in font:
        for table in font["kern"].kernTables:
            if (first, second) in table.kernTable:
                return table.kernTable[(first, second)]
    return 0


def check_subset(source, target, code_points):
    """Every baked character keeps its glyph, advance and kerning: a subset that lost one fails."""
    full, cut = TTFont(str(source)), TTFont(str(target))
    full_map, cut_map = full.getBestCmap(), cut.getBestCmap()
    for cp in code_points:
        if cp not in full_map:
            continue  # not in this face at all: absent in both
        if cp not in cut_map:
            sys.exit(f"subset_fonts: {target}: U+{cp:04X} lost")
        if full["hmtx"][full_map[cp]][0] != cut["hmtx"][cut_map[cp]][0]:
            sys.exit(f"subset_fonts: {target}: U+{cp:04X} changed its advance")
    ascii_codes = [cp for cp in range(32, 127) if cp in full_map]
    for a in ascii_codes:  # the renderer kerns printable ASCII pairs only
        for b in ascii_codes:
            before = pair_kerning(full, full_map[a], full_map[b])
            after = pair_kerning(cut, cut_map[a], cut_map[b])
            if before != after:
                sys.exit(f"subset_fonts: {target}: kerning of {chr(a)!r}{chr(b)!r} changed "
                         f"from {before} to {after}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=pathlib.Path, help="folder for the subset fonts")
    parser.add_argument("--assets", type=pathlib.Path, default=ROOT / "assets")
    args = parser.parse_args()

    code_points = baked_code_points(FONT_SOURCE)
    fonts = sorted((args.assets / "fonts").glob("*.ttf"))
    if not fonts:
        sys.exit(f"subset_fonts: {args.assets / 'fonts'}: no .ttf files")
    args.out.mkdir(parents=True, exist_ok=True)
    for source in fonts:
        target = args.out / source.name
        subset_font(source, target, code_points)
        check_subset(source, target, code_points)
        print(f"subset_fonts: {source.name}: {source.stat().st_size} -> "
              f"{target.stat().st_size} bytes, {len(code_points)} code points")
    licence = args.assets / "fonts" / "LICENSE"
    if licence.exists():
        shutil.copyfile(licence, args.out / "LICENSE")
    for ch, scene in sorted(unbaked_characters(args.assets / "scenes", set(code_points)).items()):
        print(f"subset_fonts: note: {scene} uses U+{ord(ch):04X} {ch!r}, which no font bakes "
              "(drawn as '?')")


if __name__ == "__main__":
    main()
