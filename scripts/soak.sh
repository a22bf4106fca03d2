#!/usr/bin/env bash
# The long reliability runs, outside CI (the figures go in the README's reliability section):
#   monkey  500,000+ monkey events under ASan + UBSan: MONKEY_SEEDS seeds (default 8) in parallel,
#           MONKEY_TICKS ticks each (default 95000), every one from a save with coins to spend
#   soak    SOAK_TICKS ticks (default 144000, an hour of play) of monkey play under LeakSanitizer,
#           resident memory sampled every 1,000 ticks; the same run on the plain build gives the
#           memory curve without the sanitizer's own quarantine
#   kills   KILLS SIGKILLs (default 1000) in the middle of store writes
# Usage: scripts/soak.sh [monkey|soak|kills]...   (no argument: all three). Logs go to SOAK_OUT
# (default build-asan/soak). Build first: the default and asan presets.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT=${SOAK_OUT:-build-asan/soak}
MONKEY_SEEDS=${MONKEY_SEEDS:-8}
MONKEY_TICKS=${MONKEY_TICKS:-95000}
SOAK_TICKS=${SOAK_TICKS:-144000}
KILLS=${KILLS:-1000}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
SANITIZED="detect_leaks=1:abort_on_error=1"
mkdir -p "$OUT"
status=0

# One monkey run: name, binary, seed, ticks, ASAN_OPTIONS. The save folder starts from a save with
# 40,000 coins so that the shop has something to sell.
monkey() {
    local name=$1 binary=$2 seed=$3 ticks=$4 asan=$5
    local dir="$OUT/$name-save"
    rm -rf "$dir"
    mkdir -p "$dir"
    cp tests/fixtures/saves/rich.xml "$dir/squadrun.xml"
    (cd "$OUT" && ASAN_OPTIONS=$asan "$ROOT/$binary" --headless --frames "$ticks" --monkey "$seed" \
        --save-dir "$name-save" >"$name.log" 2>&1)
    local rc=$?
    echo "$rc" >"$OUT/$name.status"
    return $rc
}

report() { # name: the run's status and its summary line
    local name=$1
    echo "  $name: exit $(cat "$OUT/$name.status")"
    grep -E '^monkey: (seed|0 invariant)' "$OUT/$name.log" | sed 's/^/    /'
    grep -E 'invariant failed|the replay is|ERROR: (Address|Leak)Sanitizer|runtime error' "$OUT/$name.log" |
        head -n 5 | sed 's/^/    /'
}

run_monkey() {
    local pids=()
    for seed in $(seq 1 "$MONKEY_SEEDS"); do
        monkey "monkey-$seed" build-asan/squadrun-lab "$seed" "$MONKEY_TICKS" "$SANITIZED" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    echo "monkey under ASan + UBSan: $MONKEY_SEEDS seeds x $MONKEY_TICKS ticks"
    local total=0
    for seed in $(seq 1 "$MONKEY_SEEDS"); do
        report "monkey-$seed"
        local n
        n=$(grep -o '^monkey: seed [0-9]*: [0-9]* ticks, [0-9]* events' "$OUT/monkey-$seed.log" | awk '{print $6}')
        total=$((total + ${n:-0}))
    done
    echo "  events in all: $total"
}

run_soak() {
    # A small quarantine, so that freed memory is reused and the curve shows what the game holds.
    monkey soak-lsan build-asan/squadrun-lab 1001 "$SOAK_TICKS" "$SANITIZED:quarantine_size_mb=8" &
    local a=$!
    monkey soak-plain build/squadrun-lab 1001 "$SOAK_TICKS" "" &
    local b=$!
    wait $a || status=1
    wait $b || status=1
    echo "soak: $SOAK_TICKS ticks, seed 1001"
    report soak-lsan
    report soak-plain
    grep -E '^monkey: resident MB' "$OUT/soak-plain.log" | sed 's/^/    plain build: /' | cut -c1-400
}

run_kills() {
    echo "store kill test: $KILLS kills"
    build-asan/store_crash_tests --kills="$KILLS" >"$OUT/kills.log" 2>&1 || status=1
    grep -E 'kills,|PASSED|FAILED' "$OUT/kills.log" | sed 's/^/  /'
}

parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=(monkey soak kills)
for part in "${parts[@]}"; do
    case "$part" in
    monkey) run_monkey ;;
    soak) run_soak ;;
    kills) run_kills ;;
    *)
        echo "unknown part $part (monkey, soak or kills)" >&2
        exit 2
        ;;
    esac
done
exit $status
