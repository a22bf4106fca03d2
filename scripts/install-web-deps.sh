#!/usr/bin/env bash
# Installs the web build's toolchain (Debian's Emscripten, Chromium for the browser test) and builds
# the libraries the game links for wasm from Debian's own source packages: SDL2, SDL2_image, SDL2_ttf,
# FreeType, HarfBuzz, libmpg123, pugixml, libwebp, and GoogleTest from /usr/src/googletest. Also the
# host tools that shrink the page's files: cwebp (pictures), fonttools (fonts), brotli and gzip.
#
# The built prefix lives in a cache folder outside the clone, keyed by the source packages' versions,
# the Emscripten version and this script's recipe, so a second clone (or CI on this machine) reuses
# it while a new machine or a new package version builds it afresh. build-web/wasm-deps points at it.
# Safe to run again: a finished prefix is reused as it is.
#
#   SQUADRUN_WEB_CACHE  the cache folder (default ~/.cache/squadrun-web)
#   SQUADRUN_WEB_JOBS   parallel jobs for the library builds (default: the CPUs, at most 8)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
APT_GET=(apt-get -o DPkg::Lock::Timeout=900)

# Bump when the way the libraries are built changes, so existing caches are not reused.
RECIPE=2
SOURCE_PACKAGES=(libsdl2 libsdl2-image libsdl2-ttf freetype harfbuzz mpg123 pugixml libwebp)

CACHE=${SQUADRUN_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/squadrun-web}
JOBS=${SQUADRUN_WEB_JOBS:-$(nproc)}
if [ "$JOBS" -gt 8 ]; then JOBS=8; fi

echo "== web toolchain packages"
need=()
for p in emscripten dpkg-dev chromium python3 gzip brotli webp fonttools cmake ninja-build libgtest-dev nlohmann-json3-dev \
  libcli11-dev libstb-dev openjdk-17-jdk-headless; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  $SUDO "${APT_GET[@]}" update
  $SUDO "${APT_GET[@]}" install -y --no-install-recommends "${need[@]}"
fi

mkdir -p "$CACHE"
exec 9>"$CACHE/.lock"
flock 9 # one build of the cache at a time; a second run waits and then finds it done

echo "== source entries derived from this machine's apt sources"
# A private apt configuration: the deb-src entries and their indexes stay in the cache folder, so the
# machine's own sources and lists are left as they are and no host name is written anywhere.
CODENAME=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ -z "$CODENAME" ]; then
  echo "install-web-deps: /etc/os-release names no release codename" >&2
  exit 1
fi
APTDIR=$CACHE/apt
mkdir -p "$APTDIR/sources.list.d" "$APTDIR/lists/partial" "$APTDIR/archives/partial"
python3 "$ROOT/scripts/web-apt-sources.py" "$CODENAME" "$APTDIR/sources.list.d"
APT_PRIVATE=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APTDIR/sources.list.d"
  -o Dir::State::Lists="$APTDIR/lists" -o Dir::Cache="$APTDIR" -o Dir::Cache::Archives="$APTDIR/archives"
  -o APT::Sandbox::User=root -o Debug::NoLocking=1)
apt-get "${APT_PRIVATE[@]}" update -qq

versions=()
for p in "${SOURCE_PACKAGES[@]}"; do
  dsc=$(apt-get "${APT_PRIVATE[@]}" source --print-uris "$p" 2>/dev/null | awk '$2 ~ /\.dsc$/ {print $2; exit}')
  if [ -z "$dsc" ]; then
    echo "install-web-deps: no source package $p in the derived deb-src entries" >&2
    exit 1
  fi
  versions+=("$dsc")
done
EMVERSION=$(dpkg-query -W -f='${Version}' emscripten)
GTESTVERSION=$(dpkg-query -W -f='${Version}' libgtest-dev)
KEY=$(printf '%s\n' "recipe $RECIPE" "emscripten $EMVERSION" "googletest $GTESTVERSION" "${versions[@]}" |
  sha256sum | cut -c1-16)
DEST=$CACHE/$KEY
mkdir -p "$ROOT/build-web"
if [ -f "$DEST/.complete" ]; then
  ln -sfn "$DEST" "$ROOT/build-web/wasm-deps"
  echo "install-web-deps: reusing $DEST"
  exit 0
fi

echo "== building the wasm libraries into $DEST"
WORK=$CACHE/$KEY.work
rm -rf "$WORK" "$DEST"
mkdir -p "$WORK/src"
PREFIX=$DEST/prefix
export EM_CACHE=$DEST/emcache
export EM_FROZEN_CACHE= # Debian's config freezes its cache; empty is false (the string "0" is true)
# Emscripten's JavaScript tools need Debian's node modules (acorn) when the node on the path is not Debian's.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
mkdir -p "$DEST"
cp -a /usr/share/emscripten/cache "$EM_CACHE"
rm -f "$EM_CACHE/cache.lock"
# Only the prefix's own pkg-config files: the host's would point the wasm build at x86-64 libraries.
export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig:$PREFIX/share/pkgconfig
export PKG_CONFIG_PATH=

(
  cd "$WORK/src"
  for i in "${!SOURCE_PACKAGES[@]}"; do
    p=${SOURCE_PACKAGES[$i]}
    # apt checks every file it fetches against the hashes of the signed index. A mirror can lack an
    # upstream signature (.asc) that the .dsc lists, which apt then reports and dpkg-source would refuse;
    # the files apt did fetch are verified already, so they are unpacked without dpkg-source's own check.
    apt-get "${APT_PRIVATE[@]}" source --download-only -qq "$p" >"$WORK/fetch-$p.log" 2>&1 || true
    dpkg-source --no-check -x "${versions[$i]}" >>"$WORK/fetch-$p.log" 2>&1 ||
      { cat "$WORK/fetch-$p.log"; exit 1; }
  done
)
srcdir() { find "$WORK/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -1; }

# Static wasm libraries, C++ ones with exceptions (the game's command-line parser throws).
FLAGS="-O2 -fexceptions"
cmake_lib() {
  local name=$1 src=$2
  shift 2
  echo "-- $name"
  emcmake cmake -S "$src" -B "$WORK/build-$name" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$WORK/$name.log" 2>&1 ||
    { tail -40 "$WORK/$name.log"; exit 1; }
  cmake --build "$WORK/build-$name" -j "$JOBS" >>"$WORK/$name.log" 2>&1 || { tail -40 "$WORK/$name.log"; exit 1; }
  cmake --install "$WORK/build-$name" >>"$WORK/$name.log" 2>&1 || { tail -40 "$WORK/$name.log"; exit 1; }
}

cmake_lib sdl2 "$(srcdir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
cmake_lib freetype "$(srcdir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_lib harfbuzz "$(srcdir harfbuzz)" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_UTILS=OFF -DHB_BUILD_SUBSET=OFF \
  -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_INTROSPECTION=OFF
cmake_lib pugixml "$(srcdir pugixml)" -DPUGIXML_BUILD_TESTS=OFF
cmake_lib sdl2_image "$(srcdir libsdl2-image)" -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_AVIF=OFF \
  -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
cmake_lib sdl2_ttf "$(srcdir libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
# libmpg123 through its CMake port: the port forgets to include CheckTypeSize, and CMake cannot read
# type sizes out of a wasm test program, so the two it needs are given (wasm32: 32-bit long, 64-bit off_t).
echo 'include(CheckTypeSize)' >"$WORK/mpg123-include.cmake"
cmake_lib mpg123 "$(srcdir mpg123)/ports/cmake" -DCMAKE_PROJECT_INCLUDE="$WORK/mpg123-include.cmake" \
  -DHAVE_SIZEOF_LONG=TRUE -DSIZEOF_LONG=4 -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 \
  -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF -DNETWORK=OFF -DIPV6=OFF
# libwebp's decoder alone (the pictures of the page's packages are WebP); no tools, no encoder's extras.
cmake_lib libwebp "$(srcdir libwebp)" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
  -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
  -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_USE_THREAD=OFF
cmake_lib googletest /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON

echo "-- corrections to installed package configs"
# SDL2_image's config asks for libpng and libjpeg even though the stb backend reads both formats
# itself; HarfBuzz's names an include folder outside the prefix and a Threads target nobody defines.
sed -i -e 's/^set(SDL2IMAGE_JPG .*)/set(SDL2IMAGE_JPG OFF)/' -e 's/^set(SDL2IMAGE_PNG .*)/set(SDL2IMAGE_PNG OFF)/' \
  "$PREFIX/lib/cmake/SDL2_image/SDL2_imageConfig.cmake"
sed -i -e "s#\"/harfbuzz\"#\"$PREFIX/include/harfbuzz\"#" -e 's#Threads::Threads;##' \
  "$PREFIX/lib/cmake/harfbuzz/harfbuzzConfig.cmake"

echo "-- stb_image"
# Debian's libstb is a compiled library; the wasm build compiles the one part the engine uses.
mkdir -p "$WORK/stb"
printf '#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n' >"$WORK/stb/stb_image.c"
emcc -O2 -I/usr/include/stb -c "$WORK/stb/stb_image.c" -o "$WORK/stb/stb_image.o"
emar rcs "$PREFIX/lib/libstb.a" "$WORK/stb/stb_image.o"

echo "-- header-only libraries"
# The game's header-only dependencies, copied so the wasm build never sees the host's /usr/include.
mkdir -p "$PREFIX/include"
cp -a /usr/include/nlohmann /usr/include/CLI /usr/include/stb "$PREFIX/include/"
# The Java bridge compiles against the JNI headers (there is never a VM in a browser).
JDK_INCLUDE=$(find /usr/lib/jvm -maxdepth 2 -name include -path '*java-17-openjdk-*' | head -1)
mkdir -p "$PREFIX/include/jni"
cp "$JDK_INCLUDE/jni.h" "$JDK_INCLUDE/linux/jni_md.h" "$PREFIX/include/jni/"

touch "$DEST/.complete"
rm -rf "$WORK"
ln -sfn "$DEST" "$ROOT/build-web/wasm-deps"
echo "install-web-deps: built $DEST"
