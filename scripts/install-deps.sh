#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent; runs as root
# (or through sudo when there is one and we are not root).
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # libraries
  libtinyxml-dev
  libpugixml-dev
  libjsoncpp-dev
  # windows (Qt 6 Widgets) and the font offscreen rendering uses
  qt6-base-dev fonts-dejavu-core
  # sound files (PlaySound) and the wave output
  libasound2-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
