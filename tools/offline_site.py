#!/usr/bin/env python3
"""Makes a built site folder installable and playable offline.

Copies web/manifest.webmanifest and web/icons/ into the site, then writes the site's
service-worker.js from web/service-worker.js with its cache name and file list filled in: the
name is "drift-" and the first 16 hex digits of a SHA-256 over every file's path and bytes, so
a change to any file makes a new worker and a new cache that replaces the old one.

Usage: tools/offline_site.py SITE_DIR   (scripts/web build runs it on build/web/site)
Python standard library only.
"""
import hashlib
import json
import pathlib
import re
import shutil
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
WEB = ROOT / "web"
WORKER = "service-worker.js"


def site_files(site):
    """Every file the worker caches, as URLs relative to the site, in a stable order."""
    files = []
    for path in sorted(site.rglob("*")):
        relative = path.relative_to(site).as_posix()
        if path.is_file() and relative != WORKER and not relative.startswith("."):
            files.append(relative)
    return files


def version(site, files):
    digest = hashlib.sha256()
    for relative in files:
        data = (site / relative).read_bytes()
        digest.update(relative.encode() + b"\0" + str(len(data)).encode() + b"\0" + data)
    return digest.hexdigest()[:16]


def stamped_worker(template, cache, urls):
    """The worker's source with its CACHE and FILES lines replaced; both must be there once."""
    out = template
    for name, value in (("CACHE", json.dumps(cache)), ("FILES", json.dumps(urls))):
        out, count = re.subn(rf"^const {name} = .*;$", f"const {name} = {value};", out, flags=re.M)
        if count != 1:
            sys.exit(f"offline_site: web/{WORKER}: expected one 'const {name} = ...;' line, "
                     f"found {count}")
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: tools/offline_site.py SITE_DIR")
    site = pathlib.Path(sys.argv[1])
    if not (site / "index.html").is_file():
        sys.exit(f"offline_site: {site}: no index.html (build the page first)")
    shutil.copyfile(WEB / "manifest.webmanifest", site / "manifest.webmanifest")
    shutil.copytree(WEB / "icons", site / "icons", dirs_exist_ok=True)
    files = site_files(site)
    cache = "drift-" + version(site, files)
    urls = ["./"] + files
    template = (WEB / WORKER).read_text(encoding="utf-8")
    (site / WORKER).write_text(stamped_worker(template, cache, urls), encoding="utf-8")
    print(f"offline_site: {site / WORKER}: cache {cache}, {len(urls)} entries")


if __name__ == "__main__":
    main()
