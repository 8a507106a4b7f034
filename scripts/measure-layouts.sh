#!/usr/bin/env bash
# The client's memory over layout switches: qel-simplatform (one device of N cameras) and the
# Release QelClient on a screen of its own (Xvfb), logged in by itself with its grid filled by its
# own start options (-op monitor -devid dev1_1: every camera of the device, one window each), its
# window maximised. A serial control keyboard (qel-keyboard-emulator, on COM1 of the client's
# settings) then switches the grid's layout as an operator's keyboard does ("layout 9"): each
# switch goes to another layout (1, 4, 6, 8, 9, 13, 20, 25, 36 in turn) and back to the grid of
# 16, each step awaited on the screen (the drawn areas of the client's window take the new
# layout's cells). After each round of switches and a settling period, the client's resident memory
# (VmRSS) is read, and beside it the allocator's figures, which the client reports through
# scripts/malloc-report.c (preloaded): the bytes in use (the heap), the number of arenas, the bytes
# they took from the system, and the freed bytes they keep.
#   scripts/measure-layouts.sh [--rounds N] [--switches N] [--windows N] [--video cif|d1] [--settle N]
#                              [--cpus LIST] [--build-dir DIR] [--client FILE] [--logs DIR]
#     --rounds    rounds of switches (default 10)
#     --switches  switches a round, each to another layout and back (default 10)
#     --windows   cameras and windows (default 16)
#     --video     the cameras' picture size (default cif)
#     --settle    seconds after a round before the memory is read (default 10)
#     --cpus      the processors the client, the platform and the keyboard run on (default 4,5)
#     --client    the client program measured instead of the tree's (another build of it; its
#                 libraries are found as the environment says: LD_LIBRARY_PATH)
#     --logs      keeps the client's and the platform's logs and the allocator's reports in DIR
# Output: one line "round n=K rss_kb=R heap_kb=U arenas=A taken_kb=T free_kept_kb=F mmap_kb=M
# threads=T seconds=S load=L" a round (n=0: before the first switch; heap_kb: the bytes in use,
# mmapped blocks included; taken_kb: the bytes the arenas took from the system, and the mmapped
# blocks; free_kept_kb: the freed bytes the arenas keep; seconds: the round's switches; load: the
# machine's load average over a minute), then "layouts result windows=... rounds=... switches=...
# first_kb=... third_kb=... last_kb=... growth_after_third_kb=... most_after_third_kb=...
# heap_growth_after_third_kb=... arenas_last=... free_kept_last_kb=..." (third_kb: after the third
# round; most_after_third_kb: the largest reading after it, less third_kb).
# It builds what is missing in the Release tree (scripts/release-tree.sh; QEL_JOBS=N caps the jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/release-tree.sh
source scripts/release-tree.sh
# shellcheck source=scripts/measure-screen.sh
source scripts/measure-screen.sh

usage() {
  echo "usage: scripts/measure-layouts.sh [--rounds N] [--switches N] [--windows N] [--video cif|d1]" \
    "[--settle N] [--cpus LIST] [--build-dir DIR] [--client FILE] [--logs DIR]" >&2
  exit 2
}
build=build-release
rounds=10
switches=10
cameras=16
video=cif
settle=10
cpus=4,5
otherclient=
logs=
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --rounds) rounds="$2" ;;
    --switches) switches="$2" ;;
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
for n in "$rounds" "$switches" "$cameras" "$settle"; do
  case "$n" in '' | *[!0-9]* | 0) usage ;; esac
done
[ "$cameras" -le 16 ] || usage
command -v Xvfb >/dev/null || { echo "measure-layouts: Xvfb is needed" >&2; exit 2; }
command -v cc >/dev/null || { echo "measure-layouts: a C compiler (cc) is needed" >&2; exit 2; }

release_tree_build "$build" QelClient qel-simplatform qel-keyboard-emulator
client=${otherclient:-$build/client/app/QelClient}
sim="$build/tools/simplatform/qel-simplatform"
keyboard="$build/tools/serialkeyboard/qel-keyboard-emulator"
x11="python3 scripts/live-grid-x11.py"
title="QelClient V1.0"

work=$(mktemp -d)
xvfbpid=
simpid=
clientpid=
keyboardpid=
cleanup() {
  [ -n "$clientpid" ] && measure_stop_client "$clientpid"
  [ -n "$keyboardpid" ] && kill "$keyboardpid" 2>/dev/null || true
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null || true
  [ -n "$xvfbpid" ] && kill "$xvfbpid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ -n "$logs" ]; then
    mkdir -p "$logs"
    cp "$work"/client.log "$work"/sim.log "$work"/keyboard.log "$work"/malloc.log "$logs"/ 2>/dev/null || true
    find "$work/home" -name '*.log' -exec cp {} "$logs"/ \; 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM

fail() {
  echo "measure-layouts: $1" >&2
  [ -f "$work/client.log" ] && tail -20 "$work/client.log" >&2
  exit 1
}

# The allocator's reporter, preloaded into the client.
cc -O2 -shared -fPIC -o "$work/malloc-report.so" scripts/malloc-report.c -lpthread ||
  fail "scripts/malloc-report.c did not compile"
mkfifo "$work/malloc-ask"
: >"$work/malloc.log"

# A screen of its own: Xvfb picks a free display and names it on a pipe.
measure_start_screen "$work" measure-layouts

QEL_SIM_PASSWORD=measure taskset -c "$cpus" "$sim" --port 0 --user admin --groups 1 --departments 1 \
  --devices 1 --channels "$cameras" --video "$video" >"$work/sim.log" 2>&1 &
simpid=$!
measure_platform_port "$work/sim.log" "$simpid" measure-layouts

# The keyboard, on COM1 of the client's own settings, fed through a pipe.
mkdir -p "$work/home"
chmod 700 "$work/home"
cp "$build/dist/Qel_Config.ini" "$work/home/Qel_Config.ini"
mkfifo "$work/keyboard-input"
taskset -c "$cpus" "$keyboard" --config "$work/home/Qel_Config.ini" 0<>"$work/keyboard-input" >"$work/keyboard.log" 2>&1 &
keyboardpid=$!
exec {keyboardinput}<>"$work/keyboard-input"
for _ in $(seq 1 100); do
  grep -q '^keyboard on ' "$work/keyboard.log" && break
  kill -0 "$keyboardpid" 2>/dev/null || break
  sleep 0.1
done
grep -q '^keyboard on ' "$work/keyboard.log" || fail "the keyboard emulator did not start: $(cat "$work/keyboard.log")"

# The reporter serves in the client alone (taskset and env, or a --client script, pass it on).
taskset -c "$cpus" env QEL_HOME="$work/home" LD_PRELOAD="$work/malloc-report.so" QEL_MALLOC_ASK="$work/malloc-ask" \
  QEL_MALLOC_REPORT="$work/malloc.log" "$client" -i 127.0.0.1 -p "$port" -u admin -wstdin -autologin -nocheck \
  -op monitor -devid dev1_1 <<<"measure" >"$work/client.log" 2>&1 &
clientpid=$!
$x11 maximise "$title" >/dev/null || fail "the client's window did not maximise"

# Every window playing: a decoding thread per camera, then pictures in every cell of the grid.
for _ in $(seq 1 1800); do
  n=$( (grep -l "^psdk-port" /proc/"$clientpid"/task/*/comm 2>/dev/null || true) | wc -l)
  [ "$n" -ge "$cameras" ] && break
  kill -0 "$clientpid" 2>/dev/null || fail "the client ended"
  sleep 0.1
done
line=
for _ in $(seq 1 60); do
  line=$($x11 damage "$title" 1 "$cameras")
  case "$line" in *" cells=$cameras "*) break ;; esac
done
case "$line" in *" cells=$cameras "*) ;; *) fail "not every window showed pictures: $line" ;; esac
# The start's layout and the size of its cells: the others' are found from it.
home=$(awk -v n="$cameras" 'BEGIN { for (l = 1; l * l < n; ++l); print l * l }')
cell=$(echo "$line" | sed -n 's/.* cell=\([0-9]*x[0-9]*\) .*/\1/p')
homew=${cell%x*}
homeh=${cell#*x}
echo "playing: $line (layout $home)"

# The grid of a layout: its columns and rows of cells, and how many cells of the most frequent size
# show pictures ("at least" for a layout of more windows than cameras; its empty cells are drawn
# once).
layout_shape() {
  case "$1" in
    1) echo "1 1 1" ;;
    4) echo "2 2 4" ;;
    6) echo "3 3 5" ;;
    8) echo "4 4 7" ;;
    9) echo "3 3 9" ;;
    13) echo "4 4 12" ;;
    16) echo "4 4 16" ;;
    20) echo "5 4 16" ;;
    25) echo "5 5 16" ;;
    36) echo "6 6 16" ;;
  esac
}
homecols=$(layout_shape "$home" | cut -d' ' -f1)
homerows=$(layout_shape "$home" | cut -d' ' -f2)
# Switches the grid to layout N and waits until its window shows it: cells of the layout's size
# (within 8%), as many as the layout shows pictures in.
switch_layout() {
  local n=$1 shape cols rows count l w h c
  shape=$(layout_shape "$n")
  cols=${shape%% *}
  rows=$(echo "$shape" | cut -d' ' -f2)
  count=${shape##* }
  [ "$count" -le "$cameras" ] || count=$cameras
  echo "layout $n" >&"$keyboardinput"
  for _ in $(seq 1 60); do
    l=$($x11 damage "$title" 1 "$cameras")
    c=$(echo "$l" | sed -n 's/.* cell=\([0-9]*x[0-9]*\) .*/\1/p')
    w=${c%x*}
    h=${c#*x}
    if awk -v w="${w:-0}" -v h="${h:-0}" -v cells="$(echo "$l" | sed -n 's/.* cells=\([0-9]*\) .*/\1/p')" \
      -v ew="$((homew * homecols / cols))" -v eh="$((homeh * homerows / rows))" -v count="$count" -v n="$n" \
      -v cameras="$cameras" 'BEGIN {
        near = (w - ew) ^ 2 <= (0.08 * ew) ^ 2 && (h - eh) ^ 2 <= (0.08 * eh) ^ 2
        exit !(near && (n > cameras ? cells >= count : cells == count))
      }'; then
      return 0
    fi
    kill -0 "$clientpid" 2>/dev/null || fail "the client ended"
  done
  fail "the grid did not show layout $n: $l"
}

# The client's memory and the allocator's figures, as one line's fields (in fields).
asked=0
fields=
memory_fields() {
  asked=$((asked + 1))
  timeout 30 sh -c 'echo "$1" >"$2"' sh "$asked" "$work/malloc-ask" || fail "the allocator's reporter did not answer"
  for _ in $(seq 1 300); do
    grep -q "^report $asked end$" "$work/malloc.log" && break
    sleep 0.1
  done
  grep -q "^report $asked end$" "$work/malloc.log" || fail "the allocator's report $asked did not come"
  local rss threads
  rss=$(awk '/^VmRSS:/ { print $2 }' /proc/"$clientpid"/status)
  threads=$(awk '/^Threads:/ { print $2 }' /proc/"$clientpid"/status)
  fields=$(awk -v n="$asked" -v rss="$rss" -v threads="$threads" '
    $0 == "report " n " begin" { on = 1; next }
    $0 == "report " n " end" { on = 0 }
    !on { next }
    /^mallinfo / { for (i = 2; i <= NF; ++i) { split($i, kv, "="); m[kv[1]] = kv[2] } }
    /<heap nr=/ { ++arenas }
    END {
      printf "rss_kb=%d heap_kb=%d arenas=%d taken_kb=%d free_kept_kb=%d mmap_kb=%d threads=%d",
        rss, (m["uordblks"] + m["hblkhd"]) / 1024, arenas, (m["arena"] + m["hblkhd"]) / 1024, m["fordblks"] / 1024,
        m["hblkhd"] / 1024, threads
    }' "$work/malloc.log")
}

sleep "$settle"
memory_fields
echo "round n=0 $fields seconds=0 load=$(cut -d' ' -f1 /proc/loadavg)" | tee -a "$work/memory.log"
others=(1 4 6 8 9 13 20 25 36)
k=0
for round in $(seq 1 "$rounds"); do
  started=$SECONDS
  for _ in $(seq 1 "$switches"); do
    other=${others[$((k % ${#others[@]}))]}
    k=$((k + 1))
    [ "$other" != "$home" ] || { other=${others[$((k % ${#others[@]}))]}; k=$((k + 1)); }
    switch_layout "$other"
    switch_layout "$home"
  done
  took=$((SECONDS - started))
  sleep "$settle"
  kill -0 "$clientpid" 2>/dev/null || fail "the client ended"
  memory_fields
  echo "round n=$round $fields seconds=$took load=$(cut -d' ' -f1 /proc/loadavg)" | tee -a "$work/memory.log"
done
awk -v windows="$cameras" -v rounds="$rounds" -v switches="$switches" '
  { for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    rss[v["n"]] = v["rss_kb"]; heap[v["n"]] = v["heap_kb"]; last = v["n"]; arenas = v["arenas"]; kept = v["free_kept_kb"] }
  END {
    third = (3 in rss) ? 3 : last
    most = 0
    for (k = third + 1; k <= last; ++k) if (rss[k] - rss[third] > most) most = rss[k] - rss[third]
    printf "layouts result windows=%s rounds=%s switches=%s first_kb=%s third_kb=%s last_kb=%s growth_after_third_kb=%d most_after_third_kb=%d heap_growth_after_third_kb=%d arenas_last=%s free_kept_last_kb=%s\n",
      windows, rounds, switches, rss[0], rss[third], rss[last], rss[last] - rss[third], most,
      heap[last] - heap[third], arenas, kept
  }' "$work/memory.log"
