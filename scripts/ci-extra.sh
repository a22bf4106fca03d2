#!/usr/bin/env bash
# Run by .ci/run after the sanitizer suite: every libFuzzer target in build-asan for 60 s (seeds from
# tests/fixtures/fuzz/<target>/ when present), then the store's kill test under the sanitizers.
# FUZZ_SECONDS and SQUADRUN_CRASH_KILLS override the defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build-asan
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in $(find "$BUILD" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort); do
    name=$(basename "$target")
    # libFuzzer adds what it finds to the first corpus folder, so it works on a copy of the seeds.
    corpus="$work/$name"
    mkdir -p "$corpus"
    if [ -d "tests/fixtures/fuzz/$name" ]; then cp -r "tests/fixtures/fuzz/$name/." "$corpus/"; fi
    echo "== $name for ${FUZZ_SECONDS}s"
    "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/$name-" "$corpus" 2>&1 | tail -n 80 || {
        echo "$name failed; the input that broke it:"
        ls "$work/$name-"* 2>/dev/null
        for f in "$work/$name-"*; do [ -f "$f" ] && od -c "$f" | head -n 20; done
        exit 1
    }
done

echo "== store kill test (${SQUADRUN_CRASH_KILLS:-100} kills)"
"$BUILD/store_crash_tests" --kills="${SQUADRUN_CRASH_KILLS:-100}"
