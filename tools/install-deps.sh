#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the game needs.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  # CI builds with clang; libFuzzer comes with its runtime package, which the
  # clang package only recommends. ccache keeps compiled files between builds.
  clang libclang-rt-14-dev ccache
  # lld links the sanitized test executables faster than the default linker.
  lld
  libsdl2-dev
  libboost-dev libboost-serialization-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libopenjp2-7-dev
  libvorbisidec-dev libmpg123-dev
  libvorbis-dev libmp3lame-dev
  libhwy-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libpixman-1-dev libpugixml-dev
  xvfb xauth
  # Mesa's software OpenGL driver (llvmpipe): the hardware drawing path is tested
  # on it under Xvfb.
  libgl1-mesa-dri
)
# Nothing to do when every package is installed already: refreshing the package
# lists alone takes some twenty seconds of every CI run.
if status=$(dpkg-query -W -f='${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null) &&
   ! grep -qv '^ii' <<<"$status"; then
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
