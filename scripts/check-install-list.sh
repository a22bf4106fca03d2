#!/usr/bin/env bash
# The install list covers what the build used, and no more: every header a compile read (ninja's dependency log), every
# library a link named and every program a build step ran must belong to a Debian package that the
# install scripts install, or that one of those pulls in. A file no package owns, or one whose
# package only this machine happens to have, fails the check, so a missing install step fails CI here
# too and not only on a fresh machine. The other way round, a package an install script names must own
# a file the builds used, bring such a package in, or be listed below as run by the tests or CI, so
# that nothing stays in the install scripts after its last use has gone.
#
# Usage: check-install-list.sh BUILD_DIR...   (built trees)
# The install scripts are scripts/install-deps.sh and every scripts/install-*-deps.sh (a cross build's
# packages); INSTALL_SCRIPTS names others. Packages of another architecture count as their own
# ("libsdl2-dev:arm64" is not "libsdl2-dev").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ -n "${INSTALL_SCRIPTS:-}" ]; then
    read -ra scripts <<<"$INSTALL_SCRIPTS"
else
    scripts=(scripts/install-deps.sh)
    for extra in scripts/install-*-deps.sh; do [ -f "$extra" ] && scripts+=("$extra"); done
fi
[ $# -gt 0 ] || set -- build
native=$(dpkg --print-architecture)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The packages the install scripts name: the words after "install" of every apt-get command (also when
# apt-get is held in a variable) and of a `for p in ...; do` loop over packages to install, with
# continued lines joined and options dropped. named.N holds those
# of the N-th script.
for i in "${!scripts[@]}"; do
    sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "${scripts[$i]}" |
        grep -E '(apt-get|APT)[^|;&]* install |^for p in ' |
        sed -E 's/^for p in //; s/.* install //; s/[;&|].*//' |
        tr ' \t' '\n\n' | { grep -E '^[a-z0-9][a-z0-9.+-]+(:[a-z0-9]+)?$' || true; } | sed "s/:$native\$//" |
        sort -u >"$work/named.$i"
done
sort -u "$work"/named.* >"$work/listed"
if [ ! -s "$work/listed" ]; then
    echo "install-list: no packages found in ${scripts[*]}"
    exit 1
fi
cp "$work/listed" "$work/named"

# Those packages, the essential ones every Debian system has, and everything they depend on, as
# installed here (no network needed).
dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }' >>"$work/listed"
apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $(sort -u "$work/listed") 2>/dev/null |
    grep -E '^[a-z0-9]' | sed "s/:$native\$//" | sort -u >"$work/covered"

# What the builds used, outside the source and build trees.
for build in "$@"; do
    if [ ! -f "$build/build.ninja" ]; then
        echo "install-list: $build is not a built tree"
        exit 1
    fi
    # Headers: ninja's record of what each compile read.
    ninja -C "$build" -t deps | sed -n 's/^    \(\/.*\)/\1/p'
    # Libraries on the link lines (full paths, and -lNAME as the compiler finds it); the programs the
    # build steps run (the first word of each command and of each part after &&).
    ninja -C "$build" -t commands | tr ' ' '\n' | grep -E '^/.*\.(so(\.[0-9.]+)?|a)$' || true
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
    for lib in $(ninja -C "$build" -t commands | tr ' ' '\n' | sed -n 's/^-l\([A-Za-z0-9_+.-]*\)$/\1/p' | sort -u); do
        for file in "lib$lib.so" "lib$lib.a"; do
            found=$("$compiler" -print-file-name="$file")
            if [ "$found" != "$file" ]; then
                echo "$found"
                break
            fi
        done
    done
    ninja -C "$build" -t commands | sed 's/&&/\n/g' | sed -E 's/^[[:space:]:]*//' | cut -d' ' -f1 |
        grep -E '^/' | sort -u || true
done | sort -u | while read -r file; do
    case $file in "$root"/* | /tmp/*) continue ;; esac
    [ -e "$file" ] || continue
    echo "$file"
done >"$work/used"

# The package that owns each file: as named, or through its real path (merged /usr and the compiler's
# alternatives links mean the name in a command is often not the one dpkg recorded). One dpkg query
# answers for every name a file may be recorded under.
xargs -a "$work/used" -d '\n' readlink -f >"$work/real"
paste -d '\n' "$work/used" "$work/real" | sed -e 'p' -e 's#^/usr/#/#' | sort -u >"$work/names"
xargs -a "$work/names" -d '\n' dpkg -S 2>/dev/null | grep -v '^diversion ' >"$work/owned" || true
declare -A owners covered
while IFS= read -r package; do covered[$package]=1; done <"$work/covered"
while IFS= read -r line; do
    owners[${line##*: }]=${line%: *}
done <"$work/owned"

fail=0
: >"$work/packages"
while IFS= read -r file && IFS= read -r real <&3; do
    packages=""
    for candidate in "$file" "$real" "${file#/usr}" "${real#/usr}"; do
        packages=${owners[$candidate]:-}
        [ -n "$packages" ] && break
    done
    if [ -z "$packages" ]; then
        echo "install-list: $file is used by the build but belongs to no package"
        fail=1
        continue
    fi
    ok=0
    names=""
    for package in ${packages//,/ }; do
        package=${package%:"$native"}
        case " $names " in *" $package "*) ;; *) names="$names $package" ;; esac
        [ -n "${covered[$package]:-}" ] && ok=1
        echo "$package" >>"$work/packages"
    done
    if [ $ok -eq 0 ]; then
        echo "install-list: $file comes from${names}, which the install scripts do not install"
        fail=1
    fi
done <"$work/used" 3<"$work/real"
used=$(wc -l <"$work/used")
packages=$(sort -u "$work/packages" | wc -l)
echo "install-list: $used files from $packages packages:" $(sort -u "$work/packages")
[ $fail -eq 0 ] && echo "install-list: every one is installed by ${scripts[*]}"

# The other direction: every package an install script names earns its place. It owns a file the builds
# used, or it is what brings such a package in (a metapackage, a compiler driver), or it is one of these,
# which the builds never read but the tests, CI or a build this check does not read run.
declare -A run_only=(
    [git]="CI and mutants.sh list the tracked files"
    [ninja-build]="runs the builds (the generator of every preset)"
    [pkg-config]="CMake's pkg_check_modules, at configure time"
    [ca-certificates]="git and apt over TLS"
    [clang-format]="check-format.sh"
    [llvm]="llvm-symbolizer for the sanitizer builds' reports"
    [libclang-rt-14-dev]="the sanitizer and fuzzer runtimes, linked by the clang driver itself"
    [libgl1-mesa-dri]="Mesa's drivers, which the window and renderer tests draw through"
    [libgl1-mesa-dri:arm64]="Mesa's drivers for the arm64 suite's renderer tests"
    [fonts-dejavu-core]="the asset generator's and the game's fonts (data files, read at run time)"
    [fonts-dejavu-extra]="the asset generator's fonts"
    [fonts-roboto-unhinted]="the asset generator's fonts"
    [xvfb]="the window tests' X server"
    [xauth]="Xvfb's authority files"
    [xdotool]="the window tests' clicks, keys and window moves"
    [x11-utils]="xdpyinfo, xwininfo, xprop in the window tests"
    [x11-apps]="xwd and xmessage in the window tests"
    [openbox]="the window manager of the window tests"
    [desktop-file-utils]="the package test checks the desktop entry"
    [appstream]="the package test checks the metainfo"
    [lintian]="the package test"
    [dpkg-dev]="cpack's and the package test's dpkg-shlibdeps, and the web script's source packages"
    [file]="the package test"
    [gzip]="the manual page and the package's changelog"
    [python3]="the end-to-end, window and browser tests"
    [qemu-user]="runs the arm64 programs"
    [emscripten]="the web build (its own tree, which this check does not read)"
    [chromium]="the browser test"
    [brotli]="the web build's pre-compressed .br copies of the page's files"
    [webp]="cwebp, which encodes the page's pictures at build time"
    [postgresql]="the server tests start a PostgreSQL server of their own"
)
cross=0
for build in "$@"; do
    grep -q '^CMAKE_TOOLCHAIN_FILE:' "$build/CMakeCache.txt" && cross=1
done
sort -u "$work/packages" >"$work/usedpackages"
declare -A used_by_build named_set
while IFS= read -r package; do used_by_build[$package]=1; done <"$work/usedpackages"
while IFS= read -r package; do named_set[$package]=1; done <"$work/named"
for i in "${!scripts[@]}"; do
    # A cross build's packages are judged only when a cross-built tree is among those read.
    case ${scripts[$i]} in *arm64*) [ $cross -eq 1 ] || continue ;; esac
    while IFS= read -r package; do
        [ -n "${used_by_build[$package]:-}" ] && continue
        [ -n "${run_only[$package]:-}" ] && continue
        brings=0
        while IFS= read -r dep; do
            if [ -n "${used_by_build[$dep]:-}" ] && [ -z "${named_set[$dep]:-}" ]; then
                brings=1
                break
            fi
        done < <(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
            --no-breaks --no-replaces --no-enhances "$package" 2>/dev/null | grep -E '^[a-z0-9]' | sed "s/:$native\$//")
        if [ $brings -eq 0 ]; then
            echo "install-list: ${scripts[$i]} installs $package, which nothing the builds used comes from" \
                "and which no test or tool is listed as running"
            fail=1
        fi
    done <"$work/named.$i"
done
for package in "${!run_only[@]}"; do
    if [ -z "${named_set[$package]:-}" ]; then
        echo "install-list: $package is listed as run by the tests (${run_only[$package]}) but no install script installs it"
        fail=1
    fi
done
[ $fail -eq 0 ] && echo "install-list: and every package they install is used"
exit $fail
