#!/usr/bin/env python3
"""The page's resources in data packages, made small for a phone's network.

usage: make_packages.py RES STAGE OUT PACKAGER CHARACTERS
       make_packages.py --characters CHARACTERS SOURCES...

RES is the asset generator's folder; STAGE a scratch folder for the page's copy of it; OUT the folder
the packages go to (each a .data file and its loader .js, mounted at /res); PACKAGER Emscripten's
file_packager.py; CHARACTERS the file of the characters the fonts keep, which the second form writes
from the game's source folders (rewritten only when it changes, so the packages are made again only
when a text brings a new character).

The page's copy of the resources differs from RES in form only, never in name or content drawn:
  - pictures are WebP under their own names (the engine tells the format by the bytes): lossy for
    the backdrops and the large sheets, at a quality a phone's screen shows as the same picture,
    lossless for the smaller, flat sprites; a picture whose WebP is not smaller stays as it is;
  - the fonts keep only the glyphs of the characters the game can show (printable ASCII and any other
    character its sources hold), with their hinting, so text is drawn as from the whole font.
The packages:
  squadrun-base  everything but pictures and atlases (fonts, sounds);
  squadrun-1x    the base art set (the pictures and atlases outside 2x/ and 3x/);
  squadrun-2x, squadrun-3x  the denser sets, each with the pictures it leaves to the sets below it
                 (from the first set that has them), so a page needs the base package and one more.
The same input gives the same bytes.
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

# Pictures from this size up (their PNG) are sheets and backdrops of shaded art: lossy WebP shrinks them
# several times where lossless gains a third at best. The quality was chosen side by side at a phone's
# density (1080 x 1920, the menu, the shop, a battle): no difference to the eye, 6 levels of 255 at the
# 99th percentile of a battle's pixels.
LOSSY_FROM = 16 * 1024
LOSSY_QUALITY = 82
PICTURES = (".png", ".jpg", ".jpeg")


def webp(source, target):
    """Writes `target` as the WebP of `source`, or a copy of `source` when that is not smaller."""
    size = os.path.getsize(source)
    lossy = source.lower().endswith((".jpg", ".jpeg")) or size >= LOSSY_FROM
    if lossy:
        # Alpha losslessly (edges stay where they were drawn); -sharp_yuv keeps thin coloured lines.
        options = ["-q", str(LOSSY_QUALITY), "-m", "4", "-sharp_yuv", "-alpha_q", "100"]
    else:
        options = ["-lossless", "-z", "6"]
    temporary = target + ".tmp"
    subprocess.run(["cwebp", "-quiet", *options, source, "-o", temporary],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if os.path.getsize(temporary) < size:
        os.replace(temporary, target)
    else:
        os.remove(temporary)
        shutil.copyfile(source, target)


def characters(folders):
    """Printable ASCII and every other character in the game's sources (its texts are written there),
    written as itself or as an escape (\\u2018, \\U0001F600, or UTF-8 bytes as \\xE2\\x80\\x98)."""
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for folder in folders:
        for base, _, names in os.walk(folder):
            for name in names:
                if not name.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                found = [c for c in text if ord(c) > 0x7F]
                for short, long in re.findall(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})", text):
                    found.append(chr(int(short or long, 16)))
                for run in re.findall(r"(?:\\x[0-9a-fA-F]{2})+", text):
                    found += bytes(int(b, 16) for b in run.split("\\x")[1:]).decode("utf-8", "ignore")
                chars.update(c for c in found if ord(c) > 0x7F and c.isprintable())
    return "".join(sorted(chars))


def subset_font(source, target, text_file):
    subprocess.run(["pyftsubset", source, "--text-file=" + text_file, "--output-file=" + target,
                    "--layout-features=*", "--name-IDs=*", "--notdef-outline", "--glyph-names"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pack(out, packager, name, files):
    """files: (path on this machine, path under /res)."""
    args = [sys.executable, packager, name + ".data", "--preload"]
    args += ["%s@/res/%s" % (path, inside) for path, inside in files]
    args += ["--js-output=" + name + ".js", "--no-node"]
    done = subprocess.run(args, cwd=out, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode:  # it also prints a reminder on success, which is left out
        sys.exit("file_packager failed for %s:\n%s" % (name, done.stdout))


def write_characters(path, sources):
    text = characters(sources)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    if sys.argv[1] == "--characters":
        write_characters(sys.argv[2], sys.argv[3:])
        return
    res, stage, out, packager, text_file = (os.path.abspath(a) for a in sys.argv[1:6])
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage)
    os.makedirs(out, exist_ok=True)

    every = []
    for base, folders, names in os.walk(res):
        folders.sort()
        for name in sorted(names):
            relative = os.path.relpath(os.path.join(base, name), res).replace(os.sep, "/")
            if relative.startswith("icons/") or name == ".assetgen.stamp":
                continue
            every.append(relative)
    every.sort()

    jobs = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        for relative in every:
            source, target = os.path.join(res, relative), os.path.join(stage, relative)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if relative.lower().endswith(PICTURES):
                jobs.append(pool.submit(webp, source, target))
            elif relative.lower().endswith(".ttf"):
                jobs.append(pool.submit(subset_font, source, target, text_file))
            else:
                shutil.copyfile(source, target)
        for job in jobs:
            job.result()  # a tool's failure stops the build here

    def is_art(relative):
        return relative.lower().endswith(PICTURES + (".plist",))

    def in_set(relative):
        head = relative.split("/", 1)[0]
        return int(head[0]) if head in ("2x", "3x") else 1

    pack(out, packager, "squadrun-base",
         [(os.path.join(stage, r), r) for r in every if in_set(r) == 1 and not is_art(r)])
    for scale in (1, 2, 3):
        files, seen = [], set()
        for source_set in range(scale, 0, -1):
            prefix = "" if source_set == 1 else "%dx/" % source_set
            for r in every:
                if in_set(r) != source_set or not is_art(r):
                    continue
                name = r[len(prefix):]
                if name not in seen:
                    seen.add(name)
                    files.append((os.path.join(stage, r), r))
        pack(out, packager, "squadrun-%dx" % scale, files)


if __name__ == "__main__":
    main()
