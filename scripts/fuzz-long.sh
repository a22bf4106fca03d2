#!/usr/bin/env bash
# The long fuzzing run: every libFuzzer target in build-asan (ASan + UBSan) at once, one process
# each, for FUZZ_SECONDS (default 600), seeded from the real files (scripts/fuzz-corpus.sh). Prints
# one line per target: executions, coverage (edges, features), corpus size and crashes. Logs, the
# grown corpora and any crashing input stay in FUZZ_OUT (default build-asan/fuzz-long).
# Build first: cmake --preset asan && cmake --build --preset asan
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=build-asan
FUZZ_SECONDS=${FUZZ_SECONDS:-600}
OUT=${FUZZ_OUT:-$BUILD/fuzz-long}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

targets=$(find "$BUILD" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
if [ -z "$targets" ]; then
    echo "no fuzz targets in $BUILD: build the asan preset first" >&2
    exit 2
fi
rm -rf "$OUT"
mkdir -p "$OUT"
pids=()
for target in $targets; do
    name=$(basename "$target")
    bash scripts/fuzz-corpus.sh "$name" "$OUT/$name-corpus"
    mkdir -p "$OUT/$name-crashes"
    "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$OUT/$name-crashes/" "$OUT/$name-corpus" >"$OUT/$name.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

echo "fuzzing for ${FUZZ_SECONDS}s per target:"
for target in $targets; do
    name=$(basename "$target")
    log="$OUT/$name.log"
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -n1 | awk '{print $2}')
    last=$(grep -E '^#[0-9]+' "$log" | tail -n1)
    cov=$(echo "$last" | grep -o 'cov: [0-9]*' | awk '{print $2}')
    ft=$(echo "$last" | grep -o 'ft: [0-9]*' | awk '{print $2}')
    corpus=$(find "$OUT/$name-corpus" -type f | wc -l)
    crashes=$(find "$OUT/$name-crashes" -type f | wc -l)
    echo "  $name: ${execs:-?} executions, coverage ${cov:-?} edges / ${ft:-?} features, corpus $corpus, crashes $crashes"
    if [ "$crashes" -ne 0 ]; then
        status=1
        ls "$OUT/$name-crashes"
    fi
done
exit $status
