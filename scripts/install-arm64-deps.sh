#!/usr/bin/env bash
# Installs what the aarch64 cross build (`cmake --preset arm64`) and its emulated tests need on a
# Debian 12 x86-64 machine: the cross compilers, qemu's user-mode emulator and the arm64 development
# packages of every library the game, its tests and its tools link. The host packages come from
# scripts/install-deps.sh (the asset generator is built for the build machine and runs there).
# Safe to run again: the architecture is added once and apt-get only adds what is missing.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Others may run apt at the same moment: wait for the lock instead of failing.
APT=($SUDO apt-get -o DPkg::Lock::Timeout=900)

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi
"${APT[@]}" update
# The arm64 JDK gives the JNI headers and the libjvm the Java bridge tests link; the host's javac
# still compiles their Java classes.
"${APT[@]}" install -y --no-install-recommends \
  crossbuild-essential-arm64 qemu-user \
  libsdl2-dev:arm64 libsdl2-image-dev:arm64 libsdl2-ttf-dev:arm64 libgles-dev:arm64 libegl-dev:arm64 libgl1-mesa-dri:arm64 \
  libpugixml-dev:arm64 libgtest-dev:arm64 libbenchmark-dev:arm64 \
  libcairo2-dev:arm64 libmp3lame-dev:arm64 libstb-dev:arm64 libmpg123-dev:arm64 libfreetype-dev:arm64 libwebp-dev:arm64 \
  openjdk-17-jdk-headless:arm64
