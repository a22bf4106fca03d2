#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the asset generator need.
# Safe to run again: apt-get only adds what is missing.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=900 update
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config git ca-certificates \
  clang clang-format libclang-rt-14-dev llvm \
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libgles-dev libegl-dev libgl1-mesa-dri \
  libpugixml-dev nlohmann-json3-dev libcli11-dev \
  libcpp-httplib-dev libssl-dev libsqlite3-dev libpq-dev postgresql chromium \
  libgtest-dev libbenchmark-dev \
  openjdk-17-jdk-headless \
  libcairo2-dev libmp3lame-dev libstb-dev libmpg123-dev libfreetype-dev libwebp-dev \
  fonts-dejavu-core fonts-dejavu-extra fonts-roboto-unhinted \
  xvfb xauth xdotool x11-utils x11-apps \
  openbox desktop-file-utils appstream lintian dpkg-dev file gzip \
  python3
