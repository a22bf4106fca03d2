#!/usr/bin/env bash
# Fails when a C++ source differs from .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' | grep -v '^tests/fixtures/' || true)
[ -z "$files" ] && exit 0
clang-format --dry-run --Werror $files
