#!/usr/bin/env bash
# Run by .ci/run after the sanitizer suite, everything under ASan + UBSan from build-asan:
# - every libFuzzer target for FUZZ_SECONDS (default 60), all at once, seeded from the real files
#   (scripts/fuzz-corpus.sh);
# - at the same time, the monkey for 50,000+ events: two seeds of MONKEY_TICKS ticks (default 36000)
#   from a save with coins to spend; a failure prints the seed, the tick and its replay script;
# - then the store's kill test (SQUADRUN_CRASH_KILLS, default 100).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=build-asan
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
MONKEY_TICKS=${MONKEY_TICKS:-36000}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

names=()
pids=()
for target in $(find "$BUILD" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort); do
    name=$(basename "$target")
    # libFuzzer adds what it finds to the first corpus folder, so it works on a copy of the seeds.
    bash scripts/fuzz-corpus.sh "$name" "$work/$name"
    "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/$name-" "$work/$name" >"$work/$name.log" 2>&1 &
    names+=("$name")
    pids+=($!)
done
for seed in 1 2; do
    mkdir -p "$work/monkey-$seed/save"
    cp tests/fixtures/saves/rich.xml "$work/monkey-$seed/save/squadrun.xml"
    (cd "$work/monkey-$seed" && "$ROOT/$BUILD/squadrun-lab" --headless --frames "$MONKEY_TICKS" --monkey "$seed" \
        --save-dir save >log 2>&1) &
    names+=("monkey-$seed")
    pids+=($!)
done

failed=0
for i in "${!pids[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then ok=1; else ok=0; fi
    if [[ $name == monkey-* ]]; then
        echo "== $name ($MONKEY_TICKS ticks)"
        grep -E '^monkey: (seed|0 invariant)' "$work/$name/log" || true
        if [ $ok -eq 0 ]; then
            failed=1
            echo "$name failed:"
            grep -vE '^(name = |bannerScale)' "$work/$name/log" | tail -n 40
            for f in "$work/$name"/monkey-*-replay.txt; do [ -f "$f" ] && head -n 3 "$f"; done
        fi
    else
        echo "== $name for ${FUZZ_SECONDS}s"
        tail -n 12 "$work/$name.log"
        if [ $ok -eq 0 ]; then
            failed=1
            echo "$name failed; the input that broke it:"
            tail -n 80 "$work/$name.log"
            for f in "$work/$name-"*; do [ -f "$f" ] && od -c "$f" | head -n 20; done
        fi
    fi
done
[ $failed -eq 0 ] || exit 1

echo "== store kill test (${SQUADRUN_CRASH_KILLS:-100} kills)"
"$BUILD/store_crash_tests" --kills="${SQUADRUN_CRASH_KILLS:-100}"
