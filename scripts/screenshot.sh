#!/usr/bin/env bash
# Shows a named test window (or a toolkit window: toolkit-gallery, toolkit-message-box, toolkit-notifier; or a client bar or small window: client-title-bar, client-lock-screen, client-localset-start, ...) offscreen and saves it as build/screenshots/NAME.png.
#   scripts/screenshot.sh NAME        (no NAME: lists the names)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ] && [ ! -f build/Makefile ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
case "${1:-}" in
  client-*)  # the main window's bars and small windows, with the project's own sets
    cmake --build build --target qel-client-screenshot -j2 >/dev/null
    program=build/client/bars/qel-client-screenshot ;;
  toolkit-*)  # the UI toolkit's windows, with the project's own skin
    cmake --build build --target qel-toolkit-gallery -j3 >/dev/null
    program=build/ui/toolkit/qel-toolkit-gallery ;;
  *)
    cmake --build build --target qel-ui-screenshot -j3 >/dev/null
    program=build/platform/ui/qel-ui-screenshot ;;
esac
if [ $# -eq 0 ]; then
  "$program" || true
  echo "also: toolkit-gallery toolkit-message-box toolkit-notifier; client-* (qel-client-screenshot lists them)" >&2
  exit 2
fi
mkdir -p build/screenshots
QT_QPA_PLATFORM=offscreen "$program" "$1" "build/screenshots/$1.png"
