#!/usr/bin/env bash
# The demo: the simulated platform (CMS, DMS, media server, stream proxies and cameras with live
# test patterns) on 127.0.0.1 with a demo organisation, and the client QelClient on your display
# with its login filled in (press OK). Closing the client ends the simulated platform too.
#   scripts/demo.sh                        builds what is missing (Release, build-release/) and runs
#   scripts/demo.sh --build-dir DIR        uses (and completes) another build folder
#   scripts/demo.sh --autologin --seconds N
#                                          logs in by itself and closes the client after N seconds
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-release
seconds=0
autologin=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --autologin) autologin=(-autologin); shift ;;
    *) echo "usage: scripts/demo.sh [--build-dir DIR] [--autologin] [--seconds N]" >&2; exit 2 ;;
  esac
done
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "demo: no display (DISPLAY is not set); on a machine without one: xvfb-run -a scripts/demo.sh" >&2
  exit 2
fi

if [ ! -f "$build/build.ninja" ]; then
  echo "demo: configuring $build (Release)"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_SANITIZE=OFF -DQEL_TESTS=OFF >/dev/null
fi
echo "demo: building QelClient and qel-simplatform in $build (the first time takes a while)"
cmake --build "$build" -j2 --target QelClient qel-simplatform | grep -v '^\[' || true
client="$build/client/app/QelClient"
sim="$build/tools/simplatform/qel-simplatform"
[ -x "$client" ] && [ -x "$sim" ] || { echo "demo: the build did not produce $client and $sim" >&2; exit 1; }

# The simulated platform's login (demo values of its own, not a real account).
user=admin
password=demo
simlog=$(mktemp)
QEL_SIM_PASSWORD=$password "$sim" --port 0 --user "$user" --groups 2 --departments 2 --devices 3 --channels 4 \
  --video cif >"$simlog" 2>&1 &
simpid=$!
clientpid=
cleanup() {
  [ -n "$clientpid" ] && kill "$clientpid" 2>/dev/null || true
  kill "$simpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$simlog"
}
trap cleanup EXIT
port=
for _ in $(seq 1 200); do
  port=$(sed -n 's/.*CMS listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$simlog" | head -n1)
  [ -n "$port" ] && break
  kill -0 "$simpid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "demo: qel-simplatform did not start:" >&2
  cat "$simlog" >&2
  exit 1
fi
echo "demo: simulated platform on 127.0.0.1:$port, user $user, password $password"

"$client" -i 127.0.0.1 -p "$port" -u "$user" -w "$password" "${autologin[@]}" &
clientpid=$!
if [ "$seconds" -gt 0 ]; then
  for _ in $(seq 1 $((seconds * 10))); do
    kill -0 "$clientpid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$clientpid" 2>/dev/null || true
fi
status=0
wait "$clientpid" || status=$?
clientpid=
echo "demo: QelClient ended with $status"
exit "$status"
