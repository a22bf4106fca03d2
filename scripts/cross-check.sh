#!/usr/bin/env bash
# The same game on every CPU: plays the same input scripts and monkey seeds on every runner below and
# requires byte-identical state dumps, scene dumps and save files, and screenshots within the blend
# tolerance. Run after the builds it names (CI builds them first):
#   cmake --preset default && cmake --build --preset default
#   cmake --preset arm64 && cmake --build --preset arm64      (scripts/install-arm64-deps.sh first)
#   cmake --preset web && cmake --build --preset web          (scripts/install-web-deps.sh first)
# Usage: scripts/cross-check.sh [WORK_DIR]   (default build/cross-check; CROSS_CHECK_JOBS=N runs at once;
#   CROSS_CHECK_RUNNERS="x86-64 wasm" plays only the runners named, the first of them the reference)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
WORK=${1:-$ROOT/build/cross-check}
JOBS=${CROSS_CHECK_JOBS:-$(nproc)}
FIXTURES=$ROOT/tests/fixtures
SHOTDIFF=$ROOT/build/tools/shotdiff/shotdiff

# One runner a line: a name, its resource folder, then the command that starts the game's program
# (its last word is the program file). The first runner is the reference the others must match. The
# monkey's cases run the lab program beside it (squadrun-lab for squadrun, squadrun-lab-node.js for
# squadrun-node.js).
RUNNERS=(
  "x86-64 build/res build/squadrun"
  "arm64 build-arm64/res qemu-aarch64 build-arm64/squadrun"
  "wasm build-web/res node build-web/squadrun-node.js"
)

# Screenshots: SDL 2.26 blends semi-transparent pixels on x86 with an MMX routine that rounds
# differently from its plain C blend, which every other CPU (arm64, wasm) uses: up to 3 per channel
# for one blend, and a pixel blended more than once (a fading sprite over a shadow, the screen
# change's snapshot drawn over the new screen) adds up the differences (5 seen at most). The pixels
# are SDL's, not the game's: what is drawn where, at what opacity, comes from the scene dumps, which
# must match exactly, and a misplaced, missing or recoloured sprite differs by far more. So the
# check allows 8 per channel rather than taking the blending over from SDL in the engine, which
# would trade SDL's fast blitter for one of our own on every platform for the sake of the check.
SHOT_TOLERANCE=8

# One case a line: a name, the save it starts from (- for none), ticks, then the extra flags.
CASES=(
  "standing - 2000 --input $FIXTURES/cross/standing.txt"
  "steered - 2800 --input $FIXTURES/cross/steered.txt"
  "every-pickup $FIXTURES/cross/every_pickup.xml 19200 --input $FIXTURES/cross/every_pickup.txt"
)
for seed in 1 2 3 4 5 6 7 8; do
  CASES+=("monkey-$seed $FIXTURES/saves/rich.xml 40000 --monkey $seed")
done

fail() { echo "cross-check: $*" >&2; exit 1; }
# The lab program beside a game program.
lab_of() { echo "$(dirname "$1")/$(basename "$1" | sed 's/^squadrun/squadrun-lab/')"; }
if [ -n "${CROSS_CHECK_RUNNERS:-}" ]; then
  chosen=()
  for want in $CROSS_CHECK_RUNNERS; do
    found=""
    for runner in "${RUNNERS[@]}"; do
      [ "${runner%% *}" = "$want" ] && found=$runner
    done
    [ -n "$found" ] || fail "no runner named $want"
    chosen+=("$found")
  done
  RUNNERS=("${chosen[@]}")
fi
[ -x "$SHOTDIFF" ] || fail "$SHOTDIFF is missing: build the default preset first"
for runner in "${RUNNERS[@]}"; do
  read -r name res command <<<"$runner"
  program=${command##* }
  [ -f "$program" ] || fail "runner $name: $program is missing: build it first"
  [ -f "$(lab_of "$program")" ] || fail "runner $name: $(lab_of "$program") is missing: build it first"
  [ -d "$res" ] || fail "runner $name: $res is missing: build it first"
done

rm -rf "$WORK"
mkdir -p "$WORK"
# Every run gets a folder of its own holding its save and its dumps, with relative paths only, so
# nothing in a dump names a runner's folders.
jobs_file=$WORK/jobs
for runner in "${RUNNERS[@]}"; do
  read -r name res command <<<"$runner"
  for case in "${CASES[@]}"; do
    read -r cname save frames flags <<<"$case"
    dir=$WORK/$name/$cname
    mkdir -p "$dir/save"
    ln -s "$ROOT/$res" "$dir/res"
    [ "$save" = - ] || cp "$save" "$dir/save/squadrun.xml"
    # The command runs inside the case's folder, so its program is named by its absolute path.
    program=${command##* }
    launcher=${command%"$program"}
    case " $flags " in *" --monkey "*) program=$(lab_of "$program") ;; esac
    printf '%s\n' "cd '$dir' && $launcher'$ROOT/$program' \
--headless --frames $frames --device 640x960 --clock 1700000000 --res res --save-dir save $flags \
--dump-state state.json --dump-scene scene.json --screenshot end.png >out.txt 2>&1 || echo \$? >status" >>"$jobs_file"
  done
done

start=$SECONDS
xargs -P "$JOBS" -I{} -d '\n' bash -c {} <"$jobs_file"
echo "cross-check: ${#RUNNERS[@]} runners x ${#CASES[@]} cases played in $((SECONDS - start)) s ($JOBS at once)"

failed=0
mismatch() { echo "MISMATCH $*"; failed=1; }
read -r reference reference_res _ <<<"${RUNNERS[0]}"
for runner in "${RUNNERS[@]}"; do
  read -r name res _ <<<"$runner"
  for case in "${CASES[@]}"; do
    read -r cname _ <<<"$case"
    if [ -f "$WORK/$name/$cname/status" ]; then
      mismatch "$name $cname: the program failed with status $(cat "$WORK/$name/$cname/status"):"
      tail -5 "$WORK/$name/$cname/out.txt"
    fi
  done
  [ "$name" = "$reference" ] && continue
  if ! diff -rq "$ROOT/$reference_res" "$ROOT/$res" >/dev/null; then
    mismatch "$name: its resources differ from $reference's:"
    diff -rq "$ROOT/$reference_res" "$ROOT/$res" | head -5
  fi
  for case in "${CASES[@]}"; do
    read -r cname _ <<<"$case"
    a=$WORK/$reference/$cname b=$WORK/$name/$cname
    # Every dump and save the run wrote (a script's mid-run dumps too) must be there on both sides.
    files=$(cd "$a" && find . \( -name '*.json' -o -name '*.xml' -o -name '*.png' \) ! -path './res/*' | sort)
    other=$(cd "$b" && find . \( -name '*.json' -o -name '*.xml' -o -name '*.png' \) ! -path './res/*' | sort)
    [ "$files" = "$other" ] || mismatch "$name $cname: other files were written: $(echo $files) / $(echo $other)"
    for f in $files; do
      [ -f "$b/$f" ] || continue
      case $f in
        *.png)
          if ! result=$("$SHOTDIFF" "$a/$f" "$b/$f" "$SHOT_TOLERANCE"); then
            mismatch "$name $cname $f: $result (tolerance $SHOT_TOLERANCE)"
          elif ! cmp -s "$a/$f" "$b/$f"; then
            echo "within tolerance: $name $cname ${f#./}: $result"
          fi
          ;;
        *)
          if ! cmp -s "$a/$f" "$b/$f"; then
            mismatch "$name $cname ${f#./} differs from $reference's:"
            diff -u "$a/$f" "$b/$f" | head -20
          fi
          ;;
      esac
    done
  done
done

if [ "$failed" -ne 0 ]; then
  echo "cross-check: FAILED (runs kept in $WORK)"
  exit 1
fi
echo "cross-check: ${#RUNNERS[@]} runners agree on ${#CASES[@]} cases: states, scenes and saves byte for byte," \
  "screenshots within $SHOT_TOLERANCE per channel"
