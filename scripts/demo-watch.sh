# shellcheck shell=bash
# Sourced by scripts/demo.sh: watching the client until it ends, closing it after the demo's
# --seconds by the clock (a loop's count of short sleeps runs slow by whatever each round costs).
#   demo_watch PID SECONDS   returns once PID has ended; SECONDS > 0: sends it SIGTERM once that
#                            many seconds have passed since the call

# Microseconds since 1970 into the variable demo_clock (no process started).
demo_clock_now() {
  demo_clock=${EPOCHREALTIME/[.,]/}
}

demo_watch() {
  local pid=$1 seconds=$2 deadline='' demo_clock
  if [ "$seconds" -gt 0 ]; then
    demo_clock_now
    deadline=$((demo_clock + seconds * 1000000))
  fi
  while kill -0 "$pid" 2>/dev/null; do
    if [ -n "$deadline" ]; then
      demo_clock_now
      if [ "$demo_clock" -ge "$deadline" ]; then
        kill -TERM "$pid" 2>/dev/null || true
        deadline=''
      fi
    fi
    sleep 0.1
  done
}
