#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent; runs as root
# (or through sudo when there is one and we are not root).
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format
  python3  # the include-cycle and unused-function checks, the map tests' picture server
  lld  # links the test tree's many programs and shared libraries several times faster
  libhttp-parser-dev  # the anchor of the stream reader's benchmark
  # libraries
  libtinyxml-dev
  libpugixml-dev
  libjsoncpp-dev
  libsqlite3-dev  # the local database of recordings, pictures and download tasks
  # player: decoding, scaling, snapshots, test clips (libx264), sound, overlay texts
  libavcodec-dev libavutil-dev libswscale-dev libx264-dev libasound2-dev libfreetype-dev fonts-dejavu-core
  libyuv-dev  # pictures scaled and converted to their windows' pixels
  fonts-wqy-microhei  # the interface's CJK punctuation ("【Talking...】")
  # windows (Qt 6 Widgets)
  qt6-base-dev
  libx11-dev  # the video windows ask the X server whether it offers direct rendering
  libopencore-amrnb-dev
  libsecret-1-dev  # the desktop keyring for a remembered password
  xvfb xauth  # the demo under a virtual display (its test)
  libgl1-mesa-dri  # software OpenGL under the virtual display: the card path's pictures (its test)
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
# A fresh machine's packages are unpacked without syncing each file to disk (dpkg's own option): a
# crash during the install means installing again, as any failed install does.
$SUDO apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
