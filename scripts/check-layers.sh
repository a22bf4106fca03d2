#!/usr/bin/env bash
# Every arrow points down: a floor includes only itself and the floors below it, and no two floors
# include each other. Usage: check-layers.sh [ROOT] (default: this checkout).
#
# Every #include of engine/ and game/ is resolved to the file it names, whatever its form
# ("scene/Node.h", <scene/Node.h>, "../scene/Node.h", "engine/scene/Node.h"), and the floor that file
# lives in must be one the including floor may use. Includes of other libraries are left alone.
#
# Engine, from the ground up (each may use every floor below it; the backends only base and platform):
#   base < platform < assets < scene < input < actions < ui < director;  platform/headless, platform/sdl
# Game (each may use the whole engine except the backends):
#   rules < state < actors < battle;  state < flow < menus < shell;  flow < battle < shell;
#   battle may use the results overlay of menus (menus/EndUiScene.h) and nothing else of it.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

engine_ladder=(base platform assets scene input actions ui director)
declare -A may
for i in "${!engine_ladder[@]}"; do
    may[${engine_ladder[$i]}]="${engine_ladder[*]:0:$((i + 1))}"
done
may[platform/headless]="base platform platform/headless"
may[platform/sdl]="base platform platform/sdl"
game_engine="${engine_ladder[*]}" # what a game floor may use of the engine
may[game/rules]="$game_engine game/rules"
may[game/state]="$game_engine game/rules game/state"
may[game/flow]="$game_engine game/rules game/state game/flow"
may[game/actors]="$game_engine game/rules game/state game/actors"
may[game/menus]="$game_engine game/rules game/state game/flow game/menus"
may[game/battle]="$game_engine game/rules game/state game/flow game/actors game/battle"
may[game/shell]="$game_engine game/rules game/state game/flow game/actors game/menus game/battle game/shell"
# The one header of a floor that a floor not below it may use: the battle lays the results panel over itself.
declare -A exception=([game/battle]="game/menus/EndUiScene.h")

# Sets `normal` to PATH with "." and ".." folded away.
normalise() {
    local IFS=/ part
    local -a parts kept=()
    read -ra parts <<<"$1"
    for part in "${parts[@]}"; do
        case $part in
        '' | .) ;;
        ..) [ ${#kept[@]} -gt 0 ] && unset 'kept[${#kept[@]}-1]' ;;
        *) kept+=("$part") ;;
        esac
    done
    normal="${kept[*]}"
}

# Sets `floor` to the floor a repository path lies in ("scene", "platform/sdl", "game/battle"), or "".
floor_of() {
    floor=""
    case $1 in
    engine/platform/headless/*) floor=platform/headless ;;
    engine/platform/sdl/*) floor=platform/sdl ;;
    engine/*/*)
        floor=${1#engine/}
        floor=${floor%%/*}
        ;;
    game/*/*)
        floor=${1#game/}
        floor=game/${floor%%/*}
        ;;
    esac
    [ -n "$floor" ] && [ -n "${may[$floor]+set}" ] || floor=""
}

# Sets `target` to the repository path an include names, or "" for a header of another library.
resolve() {
    local file=$1 name=$2 first
    target=""
    case $name in
    ./* | ../*)
        normalise "${file%/*}/$name"
        target=$normal
        return
        ;;
    esac
    if [ -e "${file%/*}/$name" ]; then
        normalise "${file%/*}/$name"
        target=$normal
        return
    fi
    normalise "$name"
    case $normal in
    engine/* | game/*)
        target=$normal
        return
        ;;
    esac
    first=${normal%%/*}
    [ "$first" = "$normal" ] && return # a bare name from another library's folder
    if [ -n "${may[$first]+set}" ]; then
        target=engine/$normal
    elif [ -n "${may[game/$first]+set}" ]; then
        target=game/$normal
    fi
}

fail=0
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    [[ $text =~ include[[:space:]]*[\<\"]([^\>\"]+) ]] || continue
    name=${BASH_REMATCH[1]}
    floor_of "$file"
    from=$floor
    [ -n "$from" ] || continue
    resolve "$file" "$name"
    [ -n "$target" ] || continue
    floor_of "$target"
    to=$floor
    [ -n "$to" ] || continue
    case " ${may[$from]} " in *" $to "*) continue ;; esac
    [ "${exception[$from]:-}" = "$target" ] && continue
    echo "layering: $file:$line includes $target: $from must not use $to"
    fail=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' engine game --include='*.h' --include='*.cpp')
exit $fail
