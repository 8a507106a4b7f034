# shellcheck shell=bash
# Sourced by scripts/demo.sh: watching the client until it ends, closing it after the demo's
# --seconds by the clock (a loop's count of short sleeps runs slow by whatever each round costs).
# A client that starts itself again (the language choice's restart) says so in its output
# ("QelClient: started again (pid N)"): the watch goes on with the new one.
#   demo_watch PID SECONDS [OUTPUT]
#       returns once PID, and each client started again after it, has ended; SECONDS > 0: sends
#       the client then running SIGTERM once that many seconds have passed since the call. OUTPUT:
#       the file the client's lines go to (none: PID alone is watched). demo_watched holds the
#       pid watched last.

# Microseconds since 1970 into the variable demo_clock (no process started).
demo_clock_now() {
  demo_clock=${EPOCHREALTIME/[.,]/}
}

# Whether PID runs: a process that has ended but is not reaped yet (a client started again is
# not this shell's child, and its new parent may be slow to reap it, or never do) has ended.
demo_alive() {
  local stat
  kill -0 "$1" 2>/dev/null || return 1
  read -r stat <"/proc/$1/stat" 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# The pid the last "started again" line of OUTPUT names, into demo_next ("" when there is none).
demo_started_again() {
  demo_next=$(sed -n 's/^QelClient: started again (pid \([0-9][0-9]*\))$/\1/p' "$1" 2>/dev/null | tail -n 1)
}

demo_watch() {
  local seconds=$2 output=${3:-} deadline='' closing=0 demo_clock demo_next followed=" $1 "
  demo_watched=$1
  if [ "$seconds" -gt 0 ]; then
    demo_clock_now
    deadline=$((demo_clock + seconds * 1000000))
  fi
  while :; do
    while demo_alive "$demo_watched"; do
      if [ -n "$deadline" ]; then
        demo_clock_now
        if [ "$demo_clock" -ge "$deadline" ]; then
          kill -TERM "$demo_watched" 2>/dev/null || true
          deadline=''
          closing=1
        fi
      fi
      sleep 0.1
    done
    [ -n "$output" ] || return 0
    # The line is written before the client that started the new one ends.
    demo_started_again "$output"
    case "$demo_next" in '' | *[!0-9]*) return 0 ;; esac
    case "$followed" in *" $demo_next "*) return 0 ;; esac
    followed+="$demo_next "
    demo_watched=$demo_next
    echo "demo: QelClient started itself again (pid $demo_watched); the demo goes on with it"
    # Started just as the demo's seconds ran out: closed as well.
    [ "$closing" = 0 ] || kill -TERM "$demo_watched" 2>/dev/null || true
  done
}
