#!/usr/bin/env bash
# What a battle tick costs under node (the wasm build) against the native program, in one run: both play
# the same headless battle (PLAY on tick 5, a captain no field can wear down) for TICKS ticks and for 200
# ticks, three times each, alternating; a tick's cost is the difference of the median wall times over the
# ticks between. Also the frame log's update + draw-list microseconds summed over the battle's ticks.
# Run after both builds:  scripts/wasm-ratio.sh [TICKS]   (default 40000; NATIVE=PROGRAM and WASM=PROGRAM.js
# with NATIVE_RES and WASM_RES measure other builds)
set -euo pipefail
cd "$(dirname "$0")/.."
ticks=${1:-40000}
native=${NATIVE:-build/squadrun}
wasm=${WASM:-build-web/squadrun-node.js}
native_res=${NATIVE_RES:-build/res}
wasm_res=${WASM_RES:-build-web/res}
[ -x "$native" ] || { echo "wasm-ratio: build the default preset first" >&2; exit 1; }
[ -f "$wasm" ] || { echo "wasm-ratio: build the web preset first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "5 tap 320 768" >"$work/play.txt"
cat >"$work/save.xml" <<'EOF'
<?xml version='1.0' encoding='utf-8' standalone='yes' ?>
<map>
    <int name="hero_life_state" value="0" />
    <int name="life_NowRole" value="1000000" />
    <int name="life_TotalRole" value="1000000" />
</map>
EOF

# run NAME FRAMES: one run's wall seconds; its frame log is left in $work/NAME-FRAMES.csv.
run() {
  local name=$1 frames=$2 res cmd
  if [ "$name" = native ]; then cmd=("$native"); res=$native_res; else cmd=(node --no-experimental-fetch "$wasm"); res=$wasm_res; fi
  rm -rf "$work/save" && mkdir "$work/save" && cp "$work/save.xml" "$work/save/squadrun.xml"
  local start end
  start=$(date +%s.%N)
  "${cmd[@]}" --headless --mute --frames "$frames" --clock 1700000000 --res "$res" --save-dir "$work/save" \
    --input "$work/play.txt" --frame-log "$work/$name-$frames.csv" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

declare -A long short
for name in native wasm; do long[$name]=""; short[$name]=""; done
for round in 1 2 3; do
  for name in native wasm; do
    long[$name]+="$(run "$name" "$ticks") "
    short[$name]+="$(run "$name" 200) "
  done
done
per_tick() { # NAME: microseconds a battle tick
  local l s
  l=$(median ${long[$1]})
  s=$(median ${short[$1]})
  echo "($l - $s) * 1000000 / ($ticks - 200)" | bc -l
}
loop_us() { # NAME: update + draw list summed over the battle's ticks, microseconds
  awk -F, 'NR > 1 && $2 == "BattleScene" { s += $3 + $4 } END { print s }' "$work/$1-$ticks.csv"
}
n=$(per_tick native)
w=$(per_tick wasm)
printf 'tick_us native=%.2f wasm=%.2f ratio=%.2f\n' "$n" "$w" "$(echo "$w / $n" | bc -l)"
ln=$(loop_us native)
lw=$(loop_us wasm)
printf 'update_and_draw_list_us native=%d wasm=%d ratio=%.2f\n' "$ln" "$lw" "$(echo "$lw / $ln" | bc -l)"
