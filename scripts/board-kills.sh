#!/usr/bin/env bash
# The long kill test of the boards' server (the suite runs 5): the server, and with it its worker, killed
# N times (default 100) while runs are being verified, on SQLite and on a PostgreSQL the test starts itself;
# every submission must be decided once and none lost. Usage: board-kills.sh [N] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-100}
build=${2:-build}
for db in "" --postgres; do
    python3 tests/server/server_e2e.py "$build/squadrun-server" "$build/squadrun" $db --kills "$kills" \
        test_kills_lose_nothing_and_verify_nothing_twice
done
