#!/usr/bin/env bash
# The layering check can fail: on a scratch copy of engine/ and game/ it passes, and each include planted
# below, one at a time, must make it fail and be named in its report.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$root/engine" "$root/game" "$scratch/"
check="$root/scripts/check-layers.sh"

if ! out=$(bash "$check" "$scratch" 2>&1); then
    echo "the unchanged copy fails the check:"
    echo "$out"
    exit 1
fi

# file to plant into | the include line
plants=(
    'engine/ui/Button.cpp|#include "../director/Director.h"'
    'engine/ui/Button.cpp|#include <director/Director.h>'
    'engine/scene/Node.cpp|#include "director/Director.h"'
    'engine/scene/Node.cpp|#include "engine/input/EventDispatcher.h"'
    'engine/assets/Font.cpp|#include "../platform/sdl/SdlPlatform.h"'
    'engine/base/Log.cpp|#include "state/DateSave.h"'
    'game/state/DateSave.cpp|#include "platform/headless/HeadlessPlatform.h"'
    'game/menus/FirstPage.cpp|#include "battle/BattleScene.h"'
    'game/menus/UpgradePage.cpp|#include "../shell/Navigation.h"'
    'game/actors/HeroObject.cpp|#include <battle/BattleScene.h>'
    'game/actors/Coin.cpp|#include "flow/Screens.h"'
    'game/battle/BattleLoop.cpp|#include "menus/FirstPage.h"'
    'game/rules/GameRandom.cpp|#include "../state/DateSave.h"'
)
failed=0
for plant in "${plants[@]}"; do
    file=${plant%%|*}
    line=${plant#*|}
    cp "$root/$file" "$scratch/$file.orig"
    printf '%s\n' "$line" >>"$scratch/$file"
    if out=$(bash "$check" "$scratch" 2>&1); then
        echo "MISSED: $line in $file"
        failed=1
    elif ! grep -q "^layering: $file:" <<<"$out"; then
        echo "WRONG REPORT for $line in $file:"
        echo "$out"
        failed=1
    else
        echo "caught: $out"
    fi
    mv "$scratch/$file.orig" "$scratch/$file"
done
exit $failed
