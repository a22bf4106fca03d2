#!/usr/bin/env python3
"""Writes deb-src entries for the machine's own Debian suites, derived from its apt sources.

The web build needs the source packages of its libraries. Rather than naming a mirror, every `deb`
entry of this release (suites CODENAME, CODENAME-updates, CODENAME-security, ...) is copied as a
`deb-src` entry with the same addresses, components and keys. Both forms apt reads are handled: the
one-line form (sources.list, sources.list.d/*.list) and the deb822 form (sources.list.d/*.sources).

Usage: web-apt-sources.py CODENAME OUT_DIR [APT_ETC]
Writes OUT_DIR/derived.list and OUT_DIR/derived.sources; exits 1 when no entry was found.
"""

import glob
import os
import sys


def suite_matches(suite, codename):
    return suite == codename or suite.startswith(codename + "-") or suite.startswith(codename + "/")


def one_line_entries(path, codename):
    out = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] != "deb":
                continue
            rest = words[1:]
            options = []
            # Options are "[ ... ]", possibly spread over several words.
            if rest and rest[0].startswith("["):
                while rest:
                    word = rest.pop(0)
                    options.append(word)
                    if word.endswith("]"):
                        break
            if len(rest) < 2:
                continue
            uri, suite, components = rest[0], rest[1], rest[2:]
            if not suite_matches(suite, codename):
                continue
            # Architecture options do not apply to source indexes.
            kept = [o for o in " ".join(options).strip("[] ").split() if not o.startswith("arch=")]
            opts = "[" + " ".join(kept) + "] " if kept else ""
            out.append(f"deb-src {opts}{uri} {suite} {' '.join(components)}".rstrip())
    return out


def deb822_stanzas(path):
    stanzas, current, last = [], {}, None
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("#"):
                continue
            if not line.strip():
                if current:
                    stanzas.append(current)
                current, last = {}, None
                continue
            if line[0] in " \t" and last:
                current[last].append(line)  # continuation (a key block in Signed-By, for one)
                continue
            key, _, value = line.partition(":")
            last = key.strip().lower()
            current[last] = [key.strip() + ": " + value.strip()]
    if current:
        stanzas.append(current)
    return stanzas


def field(stanza, name):
    lines = stanza.get(name.lower())
    return lines[0].split(":", 1)[1].strip() if lines else ""


def deb822_entries(path, codename):
    out = []
    for stanza in deb822_stanzas(path):
        if "deb" not in field(stanza, "Types").split():
            continue
        if field(stanza, "Enabled").lower() == "no":
            continue
        suites = [s for s in field(stanza, "Suites").split() if suite_matches(s, codename)]
        if not suites or not field(stanza, "URIs"):
            continue
        lines = ["Types: deb-src", "URIs: " + field(stanza, "URIs"), "Suites: " + " ".join(suites)]
        if field(stanza, "Components"):
            lines.append("Components: " + field(stanza, "Components"))
        for key in ("signed-by", "trusted", "check-valid-until"):
            lines.extend(stanza.get(key, []))
        out.append("\n".join(lines))
    return out


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    codename, out_dir = sys.argv[1], sys.argv[2]
    etc = sys.argv[3] if len(sys.argv) > 3 else "/etc/apt"
    one_line, stanzas = [], []
    for path in [os.path.join(etc, "sources.list")] + sorted(glob.glob(os.path.join(etc, "sources.list.d", "*.list"))):
        if os.path.isfile(path):
            one_line += one_line_entries(path, codename)
    for path in sorted(glob.glob(os.path.join(etc, "sources.list.d", "*.sources"))):
        stanzas += deb822_entries(path, codename)
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "derived.list"), "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in one_line))
    with open(os.path.join(out_dir, "derived.sources"), "w", encoding="utf-8") as f:
        f.write("\n\n".join(stanzas) + ("\n" if stanzas else ""))
    if not one_line and not stanzas:
        print(f"web-apt-sources: no deb entry for {codename} in {etc}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
