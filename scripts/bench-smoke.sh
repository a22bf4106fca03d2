#!/usr/bin/env bash
# The benchmarks build and run: every one once, for a moment, in a scratch folder. Only a crash or a
# failed benchmark fails this; no time is asserted. Usage: bench-smoke.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bench="$(pwd)/${1:-build}/squadrun_bench"
if [ ! -x "$bench" ]; then
    echo "bench-smoke: $bench was not built (is libbenchmark-dev installed?)"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
if ! "$bench" --benchmark_min_time=0.01 >bench.log 2>&1; then
    tail -n 40 bench.log
    exit 1
fi
grep -cE '^BM_' bench.log | sed 's/^/bench-smoke: benchmarks run: /'
