# Sourced by scripts/measure-live-grid.sh, scripts/measure-relogin.sh and scripts/measure-layouts.sh:
# the screen of their own that the measured client runs on, and the client's end.
#   measure_start_screen WORK NAME   starts Xvfb (1920 x 1080) on a free display it names on a pipe,
#                                    sets xvfbpid and exports DISPLAY; NAME starts its error line
#   measure_stop_client PID          asks the client to close (SIGTERM), waits up to 10 s for it,
#                                    then ends it (SIGKILL)
#   measure_platform_port LOG PID NAME  waits up to 60 s for qel-simplatform (PID, its output in
#                                    LOG) to say its CMS port and sets port; without it, says so
#                                    with the log (NAME starts the line) and exits 1

measure_start_screen() {
  local work=$1 name=$2 displayfd display=
  mkfifo "$work/display"
  exec {displayfd}<>"$work/display"
  Xvfb -displayfd "$displayfd" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfbpid=$!
  for _ in $(seq 1 100); do
    read -r -t 0.1 -u "$displayfd" display || true
    [ -n "$display" ] && break
  done
  [ -n "$display" ] || { echo "$name: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$display"
}

measure_stop_client() {
  local pid=$1
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

measure_platform_port() {
  local log=$1 pid=$2 name=$3
  port=
  for _ in $(seq 1 600); do
    port=$(sed -n 's/.*CMS listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -n1)
    [ -n "$port" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$name: qel-simplatform did not start:" >&2
  cat "$log" >&2
  exit 1
}
