#!/usr/bin/env bash
# Fills DEST with the seed corpus of fuzz target NAME: its folder under tests/fixtures/fuzz/, plus the
# real files of its kind (the generated atlases in build/res, the save fixtures, the e2e scripts).
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
dest=$2
mkdir -p "$dest"
if [ -d "tests/fixtures/fuzz/$name" ]; then cp -r "tests/fixtures/fuzz/$name/." "$dest/"; fi
copy() { # files..., each under a name made from its path so that none overwrites another
    for f in "$@"; do
        [ -f "$f" ] || continue
        cp "$f" "$dest/$(echo "$f" | tr '/' '_')"
    done
}
case "$name" in
fuzz_plist)
    copy fuzz/corpus/plist/*.plist tests/fixtures/atlas/*.plist
    # The generated atlases are the real thing; the smallest ones keep each run fast.
    if [ -d build/res ]; then
        find build/res -name '*.plist' -size -16k | sort | head -n 40 | while read -r f; do copy "$f"; done
    fi
    ;;
fuzz_store)
    copy tests/fixtures/saves/*.xml tests/fixtures/*.xml
    ;;
fuzz_input_script)
    copy tests/fixtures/scripts/*.txt tests/e2e/*.txt
    ;;
esac
