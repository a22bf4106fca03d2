#!/usr/bin/env bash
# Planted faults: each mutant is one small edit to a rule, applied to a scratch copy of the tree; the test
# program that covers the rule must then fail. Exits 1 when any mutant survives (the suite let it through)
# or does not apply (the rule's code moved: update the mutant).
#
# One scratch copy and one scratch build tree serve every mutant: the copy is built once, then each mutant
# is applied, its test program rebuilt incrementally (one file and a link), run, and the file restored.
#
#   bash scripts/mutants.sh [SCRATCH_DIR]     (default: a new temporary folder, removed at the end)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${MUTANT_JOBS:-$(nproc)}

scratch=${1:-}
keep=1
if [ -z "$scratch" ]; then
  scratch=$(mktemp -d)
  keep=0
fi
trap '[ "$keep" = 1 ] || rm -rf "$scratch"' EXIT
src=$scratch/src
bld=$scratch/build

# The working tree as it stands (tracked and new files, not what is ignored), so uncommitted work is tested.
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$src" 2>/dev/null || true
rm -rf "$src/build"

# Each mutant: name | file | sed expression | test program | gtest filter. The sed expression must change
# the file (checked), so a mutant whose code has moved is reported rather than silently passing.
mutants=(
  "a grid query looks in its first column of cells alone|game/battle/HitGrid.cpp|s/for (int x = s.x0; x <= s.x1; ++x) {/for (int x = s.x0; x <= s.x0; ++x) {/|game_tests|Hits.*:HitGrid.*"
  "a lone hit call leaves its pass open|game/battle/BattleCollision.cpp|s/^    if (lone) endSquadBulletHits();//|game_tests|Hits.*"
  "touching edges no longer overlap|game/battle/HitGrid.h|s/(a.maxX < b.minX)/(a.maxX <= b.minX)/|game_tests|Hits.*:HitGrid.*"
  "damage rounded instead of truncated|game/battle/BattleCollision.cpp|s/std::trunc(static_cast<float>(life) - damage)/std::round(static_cast<float>(life) - damage)/|game_tests|Hits.*"
  "walk snaps at its threshold|game/battle/BattleLoop.cpp|s/bool snapX = std::abs(static_cast<int>(x - tx)) < snap;/bool snapX = std::abs(static_cast<int>(x - tx)) <= snap;/|game_tests|WalkToward.*:BattleRun.*"
  "a gun reloads one shot early|game/actors/Gun.cpp|s/if (bulletsLeft < 1)$/if (bulletsLeft < 2)/|game_tests|*Fir*:BattleRun.*"
  "every second fallen zombie drops|game/battle/BattleField.cpp|s/fallenZombieCount % 3 == 0/fallenZombieCount % 2 == 0/|game_tests|BattleRun.*"
  "the store reads \"+-5\" as -5|engine/assets/storage/KeyValueStore.cpp|s/if (first != last \&\& \*first == '-') return false;//|engine_tests|KeyValueStore.*"
  "upgrade price one step off|game/state/Upgrades.cpp|s/static_cast<long long>(kPriceStep) \* level;/static_cast<long long>(kPriceStep) * (level + 1);/|game_tests|Shop.*"
  "a timed tool one second longer at level 2|game/state/Upgrades.cpp|s/kToolSeconds{{20, 25, 30}}/kToolSeconds{{20, 26, 30}}/|game_tests|BattleRun.*"
  "quads of one picture never merge into one draw call|engine/platform/DrawList.cpp|s/commands.back().texture != texture)/true)/|engine_tests|Table/DrawListMerging.*"
  "the limiter's ceiling moved from -1 dBFS to 0|engine/platform/audio/Mixer.h|s/kCeiling = 0.8913f;/kCeiling = 1.0f;/|engine_tests|Mixer.*"
)

echo "mutants: building the scratch copy in $bld ($jobs jobs)"
# Unoptimised and without debug information: the scratch build is compiled once and run briefly, so
# compiling fast matters more than running fast.
cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O0 -DCMAKE_C_FLAGS=-O0 >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; exit 1; }
cmake --build "$bld" -j"$jobs" --target game_tests engine_tests >"$scratch/build.log" 2>&1 ||
  { tail -40 "$scratch/build.log"; exit 1; }

survivors=0
for m in "${mutants[@]}"; do
  IFS='|' read -r name file expr program filter <<<"$m"
  cp "$src/$file" "$scratch/original"
  sed -i -e "$expr" "$src/$file"
  if cmp -s "$src/$file" "$scratch/original"; then
    echo "mutants: DOES NOT APPLY: $name ($file)"
    survivors=$((survivors + 1))
    continue
  fi
  result=killed
  if ! cmake --build "$bld" -j"$jobs" --target "$program" >"$scratch/mutant.log" 2>&1; then
    result="killed (does not build)"
  elif "$bld/$program" --gtest_filter="$filter" --gtest_brief=1 >"$scratch/mutant.log" 2>&1; then
    result=SURVIVED
    survivors=$((survivors + 1))
  fi
  cp "$scratch/original" "$src/$file"
  echo "mutants: $result: $name"
done
# Leave the scratch build as the tree is, for a second run with the same folder.
cmake --build "$bld" -j"$jobs" --target game_tests engine_tests >/dev/null 2>&1 || true

if [ "$survivors" -gt 0 ]; then
  echo "mutants: $survivors of ${#mutants[@]} survived or did not apply"
  exit 1
fi
echo "mutants: all ${#mutants[@]} killed"
