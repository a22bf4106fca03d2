#!/usr/bin/env python3
"""Writes the site: every file a browser may keep named after its content, the rest revalidated.

usage: make_site.py SITE PAGE PACKAGES SOURCE ICONS [SCREENSHOT...]

PAGE holds the linked program (squadrun.js, squadrun.wasm), PACKAGES the data packages, SOURCE the
page's own files (web/site), ICONS the asset generator's icons (res/icons), SCREENSHOT the pictures of
the game the manifest shows. SITE is emptied and filled with:
  - the program, the packages, the page's script, the icons and the screenshots as NAME.HASH.EXT,
    HASH the first 16 hex digits of the file's SHA-256: a name never changes its bytes, so browsers
    and the service worker keep such a file for good, and two builds never share a name;
  - index.html, manifest.webmanifest and sw.js under fixed names: they name this build's files, and
    the server has them revalidated on every visit (no-cache, with an ETag from their content);
  - beside each file that compresses, a .br (brotli) and a .gz (gzip) copy for the server to send.
The same input gives the same bytes.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

HASHED = re.compile(r"\.[0-9a-f]{16}\.")
COMPRESSIBLE = (".js", ".wasm", ".html", ".webmanifest", ".data", ".json", ".txt")


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def hashed_copy(source, site, name):
    """Copies `source` into `site` as NAME.HASH.EXT; the new name."""
    stem, ext = os.path.splitext(name)
    target = "%s.%s%s" % (stem, digest(source)[:16], ext)
    shutil.copyfile(source, os.path.join(site, target))
    return target


def compress_one(path):
    size = os.path.getsize(path)
    # The packages are mostly WebP and MP3 already: brotli's slowest level gains them nothing over 9.
    level = "9" if path.endswith(".data") else "11"
    for ext, command in ((".br", ["brotli", "-q", level, "-c", path]), (".gz", ["gzip", "-9", "-n", "-c", path])):
        data = subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout
        # A copy that saves little is left out (the server then sends the file itself).
        if len(data) < size * 0.95:
            with open(path + ext, "wb") as f:
                f.write(data)


def compress(site):
    paths = [os.path.join(site, n) for n in sorted(os.listdir(site)) if n.endswith(COMPRESSIBLE)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        for done in [pool.submit(compress_one, p) for p in paths]:
            done.result()


def main():
    site, page, packages, source, icons = (os.path.abspath(a) for a in sys.argv[1:6])
    screenshots = [os.path.abspath(a) for a in sys.argv[6:]]
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(site)

    # The files the page's script fetches, by the names the program and the packages' loaders know.
    files = {}
    for name in ["squadrun.wasm", "squadrun.js"]:
        files[name] = os.path.join(page, name)
    for name in sorted(os.listdir(packages)):
        if name.endswith((".data", ".js")):
            files[name] = os.path.join(packages, name)
    table = {}
    for name, path in files.items():
        table[name] = {"url": hashed_copy(path, site, name), "bytes": os.path.getsize(path)}

    icon_urls = {}
    for label, path in (("192", "hicolor/192x192/apps/squadrun.png"), ("512", "hicolor/512x512/apps/squadrun.png"),
                        ("maskable", "maskable-512.png")):
        icon_urls[label] = hashed_copy(os.path.join(icons, path), site, "icon-%s.png" % label)
    shot_urls = [hashed_copy(p, site, "screenshot-%d.png" % i) for i, p in enumerate(screenshots, 1)]

    # The build's name: a hash of every file it serves.
    build = hashlib.sha256("".join(sorted(t["url"] for t in table.values())).encode()
                           + "".join(icon_urls.values()).encode() + "".join(shot_urls).encode())

    with open(os.path.join(source, "boot.js")) as f:
        boot = f.read().replace("@FILES@", json.dumps(table, sort_keys=True))
    boot_path = os.path.join(site, "boot.js")
    with open(boot_path, "w") as f:
        f.write(boot)
    boot_url = hashed_copy(boot_path, site, "boot.js")
    os.remove(boot_path)
    build.update(boot_url.encode())
    build = build.hexdigest()[:16]

    with open(os.path.join(source, "manifest.webmanifest")) as f:
        manifest = json.load(f)
    manifest["icons"] = [
        {"src": icon_urls["192"], "sizes": "192x192", "type": "image/png", "purpose": "any"},
        {"src": icon_urls["512"], "sizes": "512x512", "type": "image/png", "purpose": "any"},
        {"src": icon_urls["maskable"], "sizes": "512x512", "type": "image/png", "purpose": "maskable"},
    ]
    manifest["screenshots"] = [
        {"src": url, "sizes": "%dx%d" % png_size(p), "type": "image/png", "form_factor": "narrow",
         "label": "Squad Run"} for url, p in zip(shot_urls, screenshots)]
    with open(os.path.join(site, "manifest.webmanifest"), "w") as f:
        json.dump(manifest, f, indent=2)
        f.write("\n")

    with open(os.path.join(source, "index.html")) as f:
        index = f.read()
    index = index.replace("@BOOT@", boot_url).replace("@BUILD@", build).replace("@ICON@", icon_urls["192"])
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write(index)

    # The worker installs the page's shell; the program and the packages it keeps as the page fetches
    # them (the art set in use, not the others).
    shell = ["index.html", "manifest.webmanifest", boot_url] + list(icon_urls.values())
    keep = sorted([t["url"] for t in table.values()] + list(icon_urls.values()) + shot_urls + [boot_url])
    with open(os.path.join(source, "sw.js.in")) as f:
        sw = f.read()
    sw = sw.replace("@SITE_BUILD@", build).replace("@SITE_SHELL@", json.dumps(shell)).replace(
        "@SITE_FILES@", json.dumps(keep))
    with open(os.path.join(site, "sw.js"), "w") as f:
        f.write(sw)

    compress(site)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


if __name__ == "__main__":
    main()
