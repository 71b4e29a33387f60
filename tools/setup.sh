#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing) and configures one build folder.
# Usage: tools/setup.sh <build-folder> <Release|Sanitize|Fuzz>; the Fuzz build uses clang, the others g++.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev liblzma-dev libflac-dev libzstd-dev libssl-dev
  libsdl2-dev libfaudio-dev
  xvfb xauth
  libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers glslang-tools spirv-tools
  genisoimage mame-tools
  python3
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" ||
    { "${as_root[@]}" apt-get update -q && "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; }
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
kind=$2
if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  compilers=()
  [ "$kind" = Fuzz ] && compilers=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$kind" "${launcher[@]}" "${compilers[@]}"
fi
