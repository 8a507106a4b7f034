#!/usr/bin/env bash
# The real client's live grid beside a bare decode, in one run: qel-simplatform (one device with 36
# cameras, its defaults: every camera carries the DMS's two analytics rules, which the client draws
# over its pictures) and the Release QelClient on a screen of its own (Xvfb, 1920 x 1080), logged in
# by itself, its window maximised by a double click on its title bar (as a person does) and its
# grid filled by its own start options (-op monitor -devid dev1_1: every camera of the device, one
# window each). First a bare libavcodec decode of the same kind of streams (livegrid_bench
# --bare-decode: one decoder per stream, paced at 25 pictures a second) is measured alone; then,
# once every window plays and has settled, the client's threads (/proc/PID/task/*/stat) over the
# same number of seconds, grouped by name, while the screen's drawn areas are counted (X DAMAGE:
# each picture a cell shows is one area of the cell's size) and, twice a second, the screen is read
# and every cell's time strip decoded: the age of the picture shown (its time against the clock).
#   scripts/measure-live-grid.sh [--video d1|cif] [--windows N] [--rules on|off] [--seconds N]
#                                [--cpus LIST] [--sim-cpus LIST] [--starve on|off] [--build-dir DIR]
#                                [--perf FILE] [--perf-threads frame-timer|ui] [--shot FILE.png]
#                                [--minutes N] [--client FILE]
#     --video      the cameras' picture size (default d1)
#     --windows    cameras and windows (default 36; 16, 9, 4 fill a grid of that size)
#     --rules      on: the simulated DMS's two rules per camera (its default); off: none
#     --seconds    the measured period of each (default 20)
#     --cpus       the processors the client, the bare decode and the platform run on (default 4,5;
#                  pin them away from other work for figures worth comparing)
#     --sim-cpus   the processors of qel-simplatform (default: --cpus)
#     --starve     on: the client runs on the first of --cpus alone, with a busy loop beside it on
#                  that processor from the settled grid to the end (a client short of processor)
#     --perf FILE  also records the frame-timer threads' profile over the period (perf record -g)
#     --perf-threads  the threads --perf records: frame-timer (default) or ui (the UI thread and
#                  the X event queue's thread)
#     --shot FILE  saves the client's window at the end (to see the rules drawn)
#     --client FILE  the client program measured instead of the tree's (another build of it, for
#                  runs in turns; its libraries are found as the environment says: LD_LIBRARY_PATH)
#     --minutes N  measures the client's memory instead (no bare decode, no CPU period): from the
#                  moment every window plays, its resident memory (VmRSS) and threads every minute
#                  for N minutes, one line "memory minute=M rss_kb=K threads=T" each, then the
#                  threads by name ("threads NAME=COUNT ...") and "memory result windows=...
#                  first_kb=... after_1min_kb=... last_kb=... growth_after_1min_kb=... threads=..."
# Output lines: "bare ...", "client cores=...", "platform cores=...", one "group NAME cores=C share=S
# wakeups_per_s=W" per group (decoding, frame-timer, ui, scaling, network, other), the busiest threads, "age
# samples=... median_ms=... max_ms=...", and the summary "result video=... windows=... rules=...
# starve=... client_cores=... bare_cores=... ratio=... decoding_cores=... decoding_ratio=...
# frame_timer_share=... ui_share=... ui_us_per_picture=... scaling_us_per_picture=...
# shown_per_window=... age_median_ms=... age_max_ms=... age_unreadable=U/N platform_cores=..."
# (ui_us_per_picture: the UI group's processor time per picture shown, in microseconds;
# scaling_us_per_picture: the same of the thread that paints the windows' pictures ahead;
# age_unreadable: the strip readings that failed of all).
# It builds what is missing in the Release tree (scripts/release-tree.sh; QEL_JOBS=N caps the jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/release-tree.sh
source scripts/release-tree.sh
# shellcheck source=scripts/measure-screen.sh
source scripts/measure-screen.sh

usage() {
  echo "usage: scripts/measure-live-grid.sh [--video d1|cif] [--windows N] [--rules on|off] [--seconds N]" \
    "[--cpus LIST] [--sim-cpus LIST] [--starve on|off] [--build-dir DIR] [--perf FILE]" \
    "[--perf-threads frame-timer|ui] [--shot FILE.png] [--minutes N] [--client FILE]" >&2
  exit 2
}
build=build-release
video=d1
rules=on
seconds=20
cpus=4,5
simcpus=
perffile=
perfthreads=frame-timer
otherclient=
shotfile=
cameras=36
starve=off
minutes=0
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --video) video="$2" ;;
    --windows) cameras="$2" ;;
    --starve) starve="$2" ;;
    --rules) rules="$2" ;;
    --seconds) seconds="$2" ;;
    --cpus) cpus="$2" ;;
    --sim-cpus) simcpus="$2" ;;
    --build-dir) build="$2" ;;
    --perf) perffile="$2" ;;
    --perf-threads) perfthreads="$2" ;;
    --shot) shotfile="$2" ;;
    --minutes) minutes="$2" ;;
    --client) otherclient="$2" ;;
    *) usage ;;
  esac
  shift 2
done
case "$video" in d1) picture=704x576 ;; cif) picture=352x288 ;; *) usage ;; esac
case "$rules" in on | off) ;; *) usage ;; esac
case "$starve" in on | off) ;; *) usage ;; esac
case "$perfthreads" in frame-timer | ui) ;; *) usage ;; esac
case "$cameras" in '' | *[!0-9]* | 0) usage ;; esac
clientcpus=$cpus
[ "$starve" = off ] || clientcpus=${cpus%%,*}
case "$seconds" in '' | *[!0-9]* | 0) usage ;; esac
case "$minutes" in '' | *[!0-9]*) usage ;; esac
command -v Xvfb >/dev/null || { echo "measure-live-grid: Xvfb is needed" >&2; exit 2; }

# The bare decode is livegrid_bench's; a memory series needs none.
if [ "$minutes" -gt 0 ]; then
  release_tree_build "$build" QelClient qel-simplatform
else
  release_tree_build "$build" QelClient qel-simplatform livegrid_bench
fi
client=${otherclient:-$build/client/app/QelClient}
sim="$build/tools/simplatform/qel-simplatform"
bench="$build/bench/livegrid_bench"
x11="python3 scripts/live-grid-x11.py"
title="QelClient V1.0"

work=$(mktemp -d)
xvfbpid=
simpid=
clientpid=
busypid=
cleanup() {
  [ -n "$busypid" ] && kill "$busypid" 2>/dev/null || true
  [ -n "$clientpid" ] && measure_stop_client "$clientpid"
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null || true
  [ -n "$xvfbpid" ] && kill "$xvfbpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM

# The bare decode first, alone on the same processors (not for a memory series).
bareline=
barecores=0
[ "$minutes" -gt 0 ] || {
mkfifo "$work/bare-input"
exec {bareinput}<>"$work/bare-input"
taskset -c "$cpus" "$bench" --bare-decode "$cameras" "$video" <&"$bareinput" >"$work/bare.log" 2>&1 &
barepid=$!
for _ in $(seq 1 600); do
  grep -q '^bare ready' "$work/bare.log" && break
  kill -0 "$barepid" 2>/dev/null || break
  sleep 0.1
done
grep -q '^bare ready' "$work/bare.log" || { echo "measure-live-grid: the bare decode did not start:" >&2; cat "$work/bare.log" >&2; exit 1; }
echo "run $((seconds * 1000))" >&"$bareinput"
for _ in $(seq 1 $((seconds * 10 + 600))); do
  grep -q '^bare cpu=' "$work/bare.log" && break
  sleep 0.1
done
exec {bareinput}>&-
kill "$barepid" 2>/dev/null || true
wait "$barepid" 2>/dev/null || true
bareline=$(grep '^bare cpu=' "$work/bare.log" || true)
[ -n "$bareline" ] || { echo "measure-live-grid: the bare decode gave no figures:" >&2; cat "$work/bare.log" >&2; exit 1; }
echo "$bareline"
barecores=$(echo "$bareline" | awk '{for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] } printf "%.3f", v["cpu"] / v["wall"]}')
}

# A screen of its own: Xvfb picks a free display and names it on a pipe.
measure_start_screen "$work" measure-live-grid

# The platform: one device of 36 cameras, its control input held open for the rules' count.
mkfifo "$work/sim-input"
exec {siminput}<>"$work/sim-input"
QEL_SIM_PASSWORD=measure taskset -c "${simcpus:-$cpus}" "$sim" --port 0 --user admin --groups 1 --departments 1 --devices 1 \
  --channels "$cameras" --video "$video" --control <&"$siminput" >"$work/sim.log" 2>&1 &
simpid=$!
measure_platform_port "$work/sim.log" "$simpid" measure-live-grid
[ "$rules" = on ] || echo "ivs-rules 0" >&"$siminput"

# The client, with settings of its own in the work folder and a screen of its own; -nocheck: a
# client of another work tree measured on the same machine at the same time does not stop this one
# (their processors are another matter: pin them apart).
mkdir -p "$work/home"
QEL_HOME="$work/home" taskset -c "$clientcpus" "$client" -i 127.0.0.1 -p "$port" -u admin -wstdin -autologin -nocheck \
  -op monitor -devid dev1_1 <<<"measure" >"$work/client.log" 2>&1 &
clientpid=$!
$x11 maximise "$title" || {
  echo "measure-live-grid: the client's window did not maximise:" >&2
  tail -20 "$work/client.log" >&2
  exit 1
}
# Every window playing: a decoding thread per camera, then pictures in every cell.
for _ in $(seq 1 1200); do
  n=$( (grep -l "^psdk-port" /proc/"$clientpid"/task/*/comm 2>/dev/null || true) | wc -l)
  [ "$n" -ge "$cameras" ] && break
  kill -0 "$clientpid" 2>/dev/null || { echo "measure-live-grid: the client ended:" >&2; tail -20 "$work/client.log" >&2; exit 1; }
  sleep 0.1
done
for _ in $(seq 1 60); do
  cellsline=$($x11 damage "$title" 1 "$cameras")
  case "$cellsline" in *" cells=$cameras "*) break ;; esac
done
echo "playing: $cellsline"
if [ "$minutes" -gt 0 ]; then
  # The memory series: every minute from the moment every window plays (each sample waits for its
  # minute on the clock, whatever the reading took).
  start=$(date +%s)
  for m in $(seq 0 "$minutes"); do
    while [ "$(date +%s)" -lt $((start + m * 60)) ]; do sleep 1; done
    kill -0 "$clientpid" 2>/dev/null || { echo "measure-live-grid: the client ended:" >&2; tail -20 "$work/client.log" >&2; exit 1; }
    rss=$(awk '/^VmRSS:/ { print $2 }' /proc/"$clientpid"/status)
    threads=$(awk '/^Threads:/ { print $2 }' /proc/"$clientpid"/status)
    echo "memory minute=$m rss_kb=$rss threads=$threads load=$(cut -d' ' -f1 /proc/loadavg)" | tee -a "$work/memory.log"
  done
  # The threads by name (a name's trailing number left out).
  echo "threads $(cat /proc/"$clientpid"/task/*/comm | sed 's/[0-9]*$//' | sort | uniq -c | awk '{ printf "%s%s=%s", (NR > 1 ? " " : ""), $2, $1 }')"
  [ -z "$shotfile" ] || $x11 shot "$title" "$shotfile"
  awk -v video="$video" -v windows="$cameras" '
    { for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] } rss[v["minute"]] = v["rss_kb"]; last = v["minute"]; threads = v["threads"] }
    END {
      after = (1 in rss) ? rss[1] : rss[0]
      printf "memory result video=%s windows=%s first_kb=%s after_1min_kb=%s last_kb=%s growth_after_1min_kb=%d threads=%s\n",
        video, windows, rss[0], after, rss[last], rss[last] - after, threads
    }' "$work/memory.log"
  exit 0
fi
# Settled: every camera's first key frames made, the rules asked for and drawn, buffers filled. Up to
# three minutes for nearly 25 pictures a second in every window (a platform or a client that cannot
# keep up never gets there), then measured as it is.
settled=0
while [ "$settled" -lt 180 ]; do
  line=$($x11 damage "$title" 3 "$cameras")
  settled=$((settled + 3))
  shown=$(echo "$line" | sed -n 's/.* per_window=\([0-9.]*\) .*/\1/p')
  awk -v s="${shown:-0}" 'BEGIN { exit !(s >= 23) }' && break
done
echo "settled after ${settled} s: $line"
if [ "$starve" = on ]; then
  taskset -c "$clientcpus" sh -c 'while :; do :; done' &
  busypid=$!
  echo "starved: the client on processor $clientcpus with a busy loop beside it"
  sleep 5
fi
sleep 2

perfpid=
if [ -n "$perffile" ]; then
  if [ "$perfthreads" = ui ]; then
    # The program's first thread is the UI thread.
    tids=$( (echo "$clientpid"; grep -l '^QXcbEventQueue' /proc/"$clientpid"/task/*/comm |
      sed 's|.*/task/\([0-9]*\)/comm|\1|') | paste -sd,)
  else
    tids=$(grep -l '^frame-timer' /proc/"$clientpid"/task/*/comm | sed 's|.*/task/\([0-9]*\)/comm|\1|' | paste -sd,)
  fi
  perf record -q -g -F 1999 -t "$tids" -o "$perffile" -- sleep "$seconds" >/dev/null 2>&1 &
  perfpid=$!
fi
$x11 measure "$title" "$clientpid" "$seconds" "$cameras" "$simpid" "picture=$picture" | tee "$work/measure.log"
[ -z "$busypid" ] || { kill "$busypid" 2>/dev/null || true; wait "$busypid" 2>/dev/null || true; busypid=; }
[ -z "$perfpid" ] || wait "$perfpid" || true
[ -z "$shotfile" ] || $x11 shot "$title" "$shotfile"

awk -v video="$video" -v windows="$cameras" -v rules="$rules" -v starve="$starve" -v bare="$barecores" '
  { for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[$1 " " $2 " " kv[1]] = kv[2]; w[$1 " " kv[1]] = kv[2] } }
  END {
    client = w["client cores"]
    decoding = v["group decoding cores"]
    shown = w["damage per_window"] * windows
    us = (shown > 0) ? v["group ui cores"] * 1e6 / shown : 0
    scaling = (shown > 0) ? v["group scaling cores"] * 1e6 / shown : 0
    printf "result video=%s windows=%s rules=%s starve=%s client_cores=%s bare_cores=%s ratio=%.2f decoding_cores=%s decoding_ratio=%.2f frame_timer_share=%s ui_share=%s ui_us_per_picture=%.0f scaling_us_per_picture=%.0f shown_per_window=%s age_median_ms=%s age_max_ms=%s age_unreadable=%s/%s platform_cores=%s\n",
      video, windows, rules, starve, client, bare, client / bare, decoding, decoding / bare, v["group frame-timer share"],
      v["group ui share"], us, scaling, w["damage per_window"],
      w["age median_ms"], w["age max_ms"], w["age unreadable"], w["age unreadable"] + w["age samples"], w["platform cores"]
  }' "$work/measure.log"
