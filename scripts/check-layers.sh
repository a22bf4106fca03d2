#!/usr/bin/env bash
# Every arrow points down: a floor never includes one above it.
set -euo pipefail
cd "$(dirname "$0")/.."
fail=0
check() { # folder, then the include prefixes it must not use
    local dir=$1; shift
    for bad in "$@"; do
        if grep -rnE "#include \"$bad" "$dir" --include='*.h' --include='*.cpp' 2>/dev/null; then
            echo "layering: $dir must not include $bad"; fail=1
        fi
    done
}
check engine/base platform/ assets/ scene/ input/ actions/ ui/ director/
check engine/platform/headless assets/ scene/ input/ actions/ ui/ director/ platform/sdl/
check engine/platform/sdl scene/ input/ actions/ ui/ director/
check engine/assets scene/ input/ actions/ ui/ director/ platform/sdl/
check engine/scene input/ actions/ ui/ director/ platform/sdl/
check engine/input actions/ ui/ director/ platform/sdl/
check engine/actions ui/ director/ platform/sdl/
check engine/ui director/ platform/sdl/
check engine/director platform/sdl/
check engine shell/ state/ battle/ actors/ menus/
check game platform/sdl/
exit $fail
