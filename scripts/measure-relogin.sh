#!/usr/bin/env bash
# The client's memory over relogins: qel-simplatform (one device of N cameras) and the Release
# QelClient on a screen of its own (Xvfb), logged in by itself with its grid filled by its own start
# options (-op monitor -devid dev1_1: every camera of the device, one window each). Once every
# window plays, the platform is killed (SIGKILL) and started again on the same port, as many times as
# asked: each time the client loses its connection, logs in again and plays its windows again. After
# each relogin, once every window shows pictures again and a settling period has passed, the client's
# resident memory (VmRSS) is read.
#   scripts/measure-relogin.sh [--relogins N] [--windows N] [--video cif|d1] [--settle N]
#                              [--cpus LIST] [--build-dir DIR] [--client FILE] [--logs DIR]
#     --relogins  platform restarts (default 6)
#     --windows   cameras and windows (default 16)
#     --video     the cameras' picture size (default cif)
#     --settle    seconds every window plays before the memory is read (default 20)
#     --cpus      the processors the client and the platform run on (default 4,5)
#     --client    the client program measured instead of the tree's (another build of it; its
#                 libraries are found as the environment says: LD_LIBRARY_PATH)
#     --logs      keeps the client's and the platform's logs in DIR (client.log, sim.log, and the
#                 client's own log files)
# Output: one line "relogin n=K rss_kb=R threads=T decoding=D seconds=S" each (n=0: before the
# first restart; decoding: the client's decoding threads; seconds: from the restart until every
# window showed pictures again), then "relogin result video=... windows=... relogins=... first_kb=...
# second_kb=... last_kb=... growth_after_second_kb=... most_after_second_kb=..." (second_kb: after
# the second relogin; most_after_second_kb: the largest reading after it, less second_kb).
# It builds what is missing in the Release tree (scripts/release-tree.sh; QEL_JOBS=N caps the jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/release-tree.sh
source scripts/release-tree.sh
# shellcheck source=scripts/measure-screen.sh
source scripts/measure-screen.sh

usage() {
  echo "usage: scripts/measure-relogin.sh [--relogins N] [--windows N] [--video cif|d1] [--settle N]" \
    "[--cpus LIST] [--build-dir DIR] [--client FILE] [--logs DIR]" >&2
  exit 2
}
build=build-release
relogins=6
cameras=16
video=cif
settle=20
cpus=4,5
otherclient=
logs=
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --relogins) relogins="$2" ;;
    --windows) cameras="$2" ;;
    --video) video="$2" ;;
    --settle) settle="$2" ;;
    --cpus) cpus="$2" ;;
    --build-dir) build="$2" ;;
    --client) otherclient="$2" ;;
    --logs) logs="$2" ;;
    *) usage ;;
  esac
  shift 2
done
case "$video" in d1 | cif) ;; *) usage ;; esac
for n in "$relogins" "$cameras" "$settle"; do
  case "$n" in '' | *[!0-9]* | 0) usage ;; esac
done
command -v Xvfb >/dev/null || { echo "measure-relogin: Xvfb is needed" >&2; exit 2; }

release_tree_build "$build" QelClient qel-simplatform
client=${otherclient:-$build/client/app/QelClient}
sim="$build/tools/simplatform/qel-simplatform"
x11="python3 scripts/live-grid-x11.py"
title="QelClient V1.0"

work=$(mktemp -d)
xvfbpid=
simpid=
clientpid=
cleanup() {
  [ -n "$clientpid" ] && measure_stop_client "$clientpid"
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null || true
  [ -n "$xvfbpid" ] && kill "$xvfbpid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ -n "$logs" ]; then
    mkdir -p "$logs"
    cp "$work"/client.log "$work"/sim.log "$logs"/ 2>/dev/null || true
    find "$work/home" -name '*.log' -exec cp {} "$logs"/ \; 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM

fail() {
  echo "measure-relogin: $1" >&2
  [ -f "$work/client.log" ] && tail -20 "$work/client.log" >&2
  exit 1
}

# A screen of its own: Xvfb picks a free display and names it on a pipe.
measure_start_screen "$work" measure-relogin

# The platform, on the port it took the first time; its log goes on through its restarts.
port=0
start_platform() {
  QEL_SIM_PASSWORD=measure taskset -c "$cpus" "$sim" --port "$port" --user admin --groups 1 --departments 1 \
    --devices 1 --channels "$cameras" --video "$video" >>"$work/sim.log" 2>&1 &
  simpid=$!
  measure_platform_port "$work/sim.log" "$simpid" measure-relogin
}
start_platform

# The client's decoding threads (a thread a playing window), by their ids; those of OLD (a list of
# ids) left out.
decoding_threads() {
  local old=${1:-}
  for f in /proc/"$clientpid"/task/*/comm; do
    grep -q "^psdk-port" "$f" 2>/dev/null || continue
    local tid=${f%/comm}
    tid=${tid##*/}
    case " $old " in *" $tid "*) ;; *) echo "$tid" ;; esac
  done
}
# Waits until every window shows pictures: a decoding thread per camera (none of OLD, the threads
# before the restart), then pictures in every cell of the grid.
wait_playing() {
  local old=${1:-}
  for _ in $(seq 1 1800); do
    [ "$(decoding_threads "$old" | wc -l)" -ge "$cameras" ] && break
    kill -0 "$clientpid" 2>/dev/null || fail "the client ended"
    sleep 0.1
  done
  [ "$(decoding_threads "$old" | wc -l)" -ge "$cameras" ] || fail "the windows did not play again"
  local line
  for _ in $(seq 1 60); do
    line=$($x11 damage "$title" 1 "$cameras")
    case "$line" in *" cells=$cameras "*) return 0 ;; esac
  done
  fail "not every window showed pictures: $line"
}

mkdir -p "$work/home"
QEL_HOME="$work/home" taskset -c "$cpus" "$client" -i 127.0.0.1 -p "$port" -u admin -wstdin -autologin -nocheck \
  -op monitor -devid dev1_1 <<<"measure" >"$work/client.log" 2>&1 &
clientpid=$!
$x11 maximise "$title" >/dev/null || fail "the client's window did not maximise"
wait_playing

for n in $(seq 0 "$relogins"); do
  started=$SECONDS
  if [ "$n" -gt 0 ]; then
    old=$(decoding_threads | paste -sd' ')
    # Killed and started again at once, as a platform that restarts: the client sees its
    # connection go, closes its windows, logs in again and plays them again.
    kill -KILL "$simpid"
    wait "$simpid" 2>/dev/null || true
    start_platform
    wait_playing "$old"
  fi
  took=$((SECONDS - started))
  sleep "$settle"
  kill -0 "$clientpid" 2>/dev/null || fail "the client ended"
  rss=$(awk '/^VmRSS:/ { print $2 }' /proc/"$clientpid"/status)
  threads=$(awk '/^Threads:/ { print $2 }' /proc/"$clientpid"/status)
  echo "relogin n=$n rss_kb=$rss threads=$threads decoding=$(decoding_threads | wc -l) seconds=$took" | tee -a "$work/memory.log"
done
awk -v video="$video" -v windows="$cameras" -v relogins="$relogins" '
  { for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] } rss[v["n"]] = v["rss_kb"]; last = v["n"] }
  END {
    second = (2 in rss) ? rss[2] : rss[last]
    most = 0
    for (k = 3; k <= last; ++k) if (rss[k] - second > most) most = rss[k] - second
    printf "relogin result video=%s windows=%s relogins=%s first_kb=%s second_kb=%s last_kb=%s growth_after_second_kb=%d most_after_second_kb=%d\n",
      video, windows, relogins, rss[0], second, rss[last], rss[last] - second, most
  }' "$work/memory.log"
