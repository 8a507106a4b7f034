#!/usr/bin/env bash
# The demo: the simulated platform (CMS, DMS, media server, stream proxies and cameras with live
# test patterns) on 127.0.0.1 with a demo organisation, and the client QelClient on your display
# with its login filled in (press OK). Closing the client ends the simulated platform too.
# The bottom tool bar's further-windows menu opens "PictureQuery": pick a department, device or
# camera in its tree and a day, then Query (the list stays empty until pictures are filed).
# A serial control keyboard is emulated on a pseudo-terminal mapped to COM1: type its lines in this
# terminal ("layout 9", "window 3", "camera 12", "enter" then "up 5" and "stop", "preset 2",
# "cruise 1", "popup"; tools/README.md lists them all).
# The first camera of each device is a PTZ dome: show it in a window, open the PTZ panel from the
# right tool bar and steer it; this terminal shows the simulated DMS's line for each command.
# Alarms: a line typed here that starts with "sim " goes, without that word, to the simulated
# platform's control input instead of the keyboard ("sim alarm dev1_1 3 0" raises motion on the
# first camera of dev1_1, "sim alarm dev1_1 3 0 1 0" ends it; tools/README.md lists the control
# lines). The demo alarm scheme is in force all day: motion on dev1_1 or dev1_2 brings the alarm
# video window forward with cameras 1 and 5 live, plays sound/alarm.wav (the sound panel stops it),
# switches the device's alarm output 0 on and back after 15 s. This terminal shows the simulated
# device's output lines ("alarm output dev1_1$0 on|off"), each control line taken and each matrix
# request the CMS receives. The demo arming document arms dev1_1 and dev1_2 only: an alarm of
# another device (dev1_3, ...) is kept by the client, unshown, while that device is not armed.
# The right tool bar's E-map button opens the demo site: its maps and pictures come from the
# simulated platform, cameras coloured by state; double-click a camera to watch it in the grid (or
# press the middle button for frame mode, drag a frame around cameras and choose "Open Video" from
# the right-click menu).
# TV walls: the right tool bar's TV-wall button opens the configuration sheet; the demo wall has
# four screens on the outputs of one simulated decoder and a big screen on the second. Tasks sent
# to the decoders (Save and Send, in-time mode, the device tree's TV-wall and decoder commands)
# show here as each simulated decoder's lines ("sim-decoder: dec1_1 out 2 split 4", "... window 1
# cameras ..."). The bottom tool bar's "Sarnith Controller" opens the demo video-wall controller:
# its page, and "Open the screen"/"Close the screen" on it ("sim-screen: ..." lines here).
#   scripts/demo.sh                        builds what is missing (Release, build-release/: the
#                                          client, the map control, the simulated platform and the shell tools
#                                          qel-cli and qel-play) and runs
#   scripts/demo.sh --build-only           builds them and stops (no display needed)
#   scripts/demo.sh --build-dir DIR        uses (and completes) another build folder
#   scripts/demo.sh --autologin --seconds N
#                                          logs in by itself and closes the client after N seconds
#   scripts/demo.sh --map [--seconds N]    the map control instead, in its review host
#                                          qel-map-host: a demo site map whose pictures the
#                                          simulated platform's picture server sends, labelled
#                                          cameras, one blinking; zoom with the slider or the two
#                                          buttons beside it, rest the mouse on a button for its tip
#   scripts/demo.sh --web [--autologin] [--seconds N]
#                                          the client started as a web page starts it: the review
#                                          host qel-web-host registers the web launcher control
#                                          (libQelWebActiveX.so), calls its StartClient with the
#                                          values a page's script gives (read from the host's
#                                          standard input), the control starts the stand-in updater
#                                          Tavrin beside it, which starts QelClient; the password
#                                          reaches the client on a pipe ("-wstdin"), on no command
#                                          line (the demo shows the client's)
# The client's password always reaches it on its standard input ("-wstdin"), never its command line.
# The client's settings remember the demo's platform as a login to it does (server, port, user):
# a client started again with no command line (Others > Language, "restart it now?") shows them in
# its login window (type the password), and the demo goes on with it until it ends.
# On a screen nobody sees (xvfb-run, or QT_QPA_PLATFORM=offscreen) there is no one to press OK: the
# demo logs in by itself and closes after 30 seconds unless told otherwise.
# QEL_JOBS=N caps the parallel build jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/release-tree.sh
source scripts/release-tree.sh
# shellcheck source=scripts/demo-watch.sh
source scripts/demo-watch.sh

build=build-release
seconds=0
autologin=()
build_only=0
map=0
web=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --autologin) autologin=(-autologin); shift ;;
    --build-only) build_only=1; shift ;;
    --map) map=1; shift ;;
    --web) web=1; shift ;;
    *) echo "usage: scripts/demo.sh [--build-dir DIR] [--build-only] [--autologin] [--seconds N] [--map | --web]" >&2; exit 2 ;;
  esac
done
case "$seconds" in
  '' | *[!0-9]*) echo "demo: --seconds wants a whole number of seconds, not \"$seconds\"" >&2; exit 2 ;;
esac
# A sanitized tree (--build-dir build-check) leaves the system GL libraries' own leaks out of its
# leak check, as the tests do.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-system.supp}"
if [ "$build_only" = 0 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "demo: no display (DISPLAY is not set); on a machine without one: xvfb-run -a scripts/demo.sh" >&2
  exit 2
fi
# xvfb-run starts this script as its own child.
invisible=0
case "${QT_QPA_PLATFORM:-}" in offscreen* | minimal*) invisible=1 ;; esac
if [ -r "/proc/$PPID/cmdline" ] && tr '\0' ' ' <"/proc/$PPID/cmdline" | grep -q 'xvfb-run'; then
  invisible=1
fi
if [ "$map" = 1 ]; then
  release_tree_build "$build" qel-map-host qel-simplatform
  if [ "$build_only" = 1 ]; then
    echo "demo: built $build/tools/qelmaphost/qel-map-host and $build/tools/simplatform/qel-simplatform"
    exit 0
  fi
  if [ "$invisible" = 1 ] && [ "$seconds" -eq 0 ]; then
    seconds=30
    echo "demo: the screen is not visible (xvfb-run or offscreen): closing after $seconds s" >&2
  fi
  # shellcheck source=scripts/map-site.sh
  source scripts/map-site.sh
  trap map_site_stop EXIT
  map_site_start "$build"
  status=0
  # The host's call-by-call lines are for its tests and reviews, not for the person at the demo.
  set +e
  map_site_host "$build" --show "$seconds" | grep -v -e '^call ' -e '^event '
  status=${PIPESTATUS[0]}
  set -e
  echo "demo: qel-map-host ended with $status"
  exit "$status"
fi
# Said after the platform's line, which is the first one (once nothing is left to build).
invisible_notice=
if [ "$build_only" = 0 ] && [ "$invisible" = 1 ] && [ ${#autologin[@]} -eq 0 ]; then
  autologin=(-autologin)
  [ "$seconds" -gt 0 ] || seconds=30
  invisible_notice="demo: the screen is not visible (xvfb-run or offscreen): logging in by itself, closing after $seconds s"
fi

release_tree_build "$build" QelClient Korvane qel-simplatform qel-cli qel-play qel-keyboard-emulator
if [ "$web" = 1 ]; then
  release_tree_build "$build" QelWebActiveX Tavrin qel-web-host
fi
client="$build/client/app/QelClient"
sim="$build/tools/simplatform/qel-simplatform"
[ -x "$client" ] && [ -x "$sim" ] || { echo "demo: the build did not produce $client and $sim" >&2; exit 1; }
if [ "$build_only" = 1 ]; then
  echo "demo: built $client, $sim, $build/tools/qelcli/qel-cli and $build/tools/qelplay/qel-play"
  exit 0
fi

# The simulated platform's login (demo values of its own, not a real account).
user=admin
password=demo
simlog=$(mktemp)
work=$(mktemp -d)
# The channels are numbered, so that the keyboard's "camera N" opens channel N. The demo alarm
# documents name the generated channels (chG_D_C): they are served with the numbers instead, channel
# C of device D of group G being (G - 1) * 10000 + (D - 1) * 4 + C with four channels a device.
channels=4
mkdir -p "$work/docs"
cp -R tools/simplatform/demodocs/. "$work/docs/"
for f in "$work"/docs/*.xml; do
  perl -pi -e 's/"ch(\d+)_(\d+)_(\d+)"/sprintf("\"%d\"", ($1 - 1) * 10000 + ($2 - 1) * '"$channels"' + $3)/ge' "$f"
done
# Typed control lines reach the platform through a pipe the script holds open.
mkfifo "$work/sim-input" "$work/keyboard-input"
exec {siminput}<>"$work/sim-input"
# Every camera has a recorded day on the platform, a recording of each type in turn every 10
# minutes, for the playback window and its searches.
# The monitor scheme the client uploads (tasks and projects made in the demo) is kept beside the
# client's settings, so that a project still running when the client closed is found again by the
# next demo.
# So are the documents it saves (favourites, alarm schemes, TV-wall links, ...): a log-out uploads
# the favourites, and the next demo serves them back instead of the stock documents.
keptscheme=${QEL_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/QelClient}/demo-monitor-scheme.xml
keptdocs=$(dirname "$keptscheme")/demo-saved-documents
mkdir -p "$(dirname "$keptscheme")" "$keptdocs"
simargs=(--monitor-scheme-file "$keptscheme" --saved-docs-dir "$keptdocs" --user "$user" --groups 2 --departments 2
  --devices 3 --channels "$channels" --numeric-ids 1 --video cif --record-day 600 --alarm-inputs 1 --alarm-outputs 1
  --decoders 2 --screen-controllers 1 --matrices 1 --docs-dir "$work/docs" --control)
# A password changed in the client is kept through the platform's restarts, as a server keeps it,
# for this demo only (the next one hands the client the password above again).
simargs+=(--password-store "$work/password")
# The platform is kept running: when it ends (killed, to see the client through a platform
# restart) it is started again on the same port, its lines going on in the same log.
keep_platform() {
  local port=0 started again=
  while :; do
    started=$SECONDS
    QEL_SIM_PASSWORD=$password "$sim" "${simargs[@]}" --port "$port" <&"$siminput" >>"$simlog" 2>&1 &
    echo $! >"$work/sim.pid"
    [ -z "$again" ] || echo "demo: the simulated platform started again (pid $!); the client logs in again"
    # Quietly: its end is told below.
    { wait $!; } 2>/dev/null || true
    [ -e "$work/stopping" ] && return 0
    if [ $((SECONDS - started)) -lt 5 ]; then
      echo "demo: the simulated platform ended within 5 s of its start; it is not started again" >&2
      return 1
    fi
    port=$(sed -n 's/.*CMS listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$simlog" | head -n1)
    echo "demo: the simulated platform ended; starting it again on 127.0.0.1:$port"
    again=1
  done
}
keep_platform &
keeperpid=$!
clientpid=
# The client the watch follows (the one started again after a restart): demo-watch.sh sets it.
demo_watched=
keyboardpid=
tailpid=
clienttailpid=
clienttailend=
dmstailpid=
relaypid=
keyboardlog=$(mktemp)
cleanup() {
  touch "$work/stopping"
  local client=${demo_watched:-$clientpid}
  [ -n "$clientpid" ] || client=
  [ -n "$client" ] && kill "$client" 2>/dev/null || true
  # The client's close logs out and hands its documents to the platform: the platform stays until
  # the client has ended (bounded, 15 s), so that the close is answered instead of waiting out its
  # time-outs.
  if [ -n "$client" ]; then
    for _ in $(seq 1 150); do
      demo_alive "$client" || break
      sleep 0.1
    done
  fi
  [ -n "$dmstailpid" ] && kill "$dmstailpid" 2>/dev/null || true
  # The emulator puts the keyboard's purpose in the settings back when it stops.
  [ -n "$keyboardpid" ] && kill "$keyboardpid" 2>/dev/null || true
  [ -n "$tailpid" ] && kill "$tailpid" 2>/dev/null || true
  [ -n "$clienttailend" ] && kill "$clienttailend" 2>/dev/null || true
  [ -n "$clienttailpid" ] && kill "$clienttailpid" 2>/dev/null || true
  [ -n "$relaypid" ] && kill "$relaypid" 2>/dev/null || true
  [ -f "$work/sim.pid" ] && kill "$(cat "$work/sim.pid")" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$simlog" "$keyboardlog" "$work"
}
trap cleanup EXIT
port=
for _ in $(seq 1 200); do
  port=$(sed -n 's/.*CMS listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$simlog" | head -n1)
  [ -n "$port" ] && break
  kill -0 "$keeperpid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "demo: qel-simplatform did not start:" >&2
  cat "$simlog" >&2
  exit 1
fi
echo "demo: simulated platform on 127.0.0.1:$port, user $user, password $password (pid $(cat "$work/sim.pid");" \
  "kill it to see the client through a platform restart: the demo starts it again)"
[ -z "$invisible_notice" ] || echo "$invisible_notice" >&2
# Each command the simulated DMS receives (PTZ among them; its routine requests, heartbeats and the
# rule query of each camera opened, it prints only when started with --verbose), the device's
# alarm output lines, the control lines taken (or refused), the matrix requests (their decoder and
# cameras; the routine "seq= length=" line of each stays in the platform's log), what the simulated
# decoders and screen controllers show and the handlings of alarms the CMS receives, and each file
# the CMS saves (the alarm schemes' documents among them). The reader follows the platform
# through its restarts and ends with the demo.
tail -n +1 -f --pid=$$ "$simlog" |
  sed -un '/cuHeart[Bb]eat/d; /sim-dms [^:]*: recv cu/p; /sim-dms [^:]*: alarm output /p; /sim-dms [^:]*: pushed /p;
           /qel-simplatform: .*control/p; /sim-cms: recv cu\(Start\|Control\)Matrix decoder=/p; /sim-decoder: /p;
           /sim-screen: /p; /sim-cms: recv cuAlarmUpdate device=/p; /sim-cms: saved /p' &
dmstailpid=$!

# The keyboard emulator, fed by this terminal, with COM1 of the client's settings on its terminal.
folder=${QEL_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/QelClient}
mkdir -p "$folder"
chmod 700 "$folder"
[ -f "$folder/Qel_Config.ini" ] || cp "$build/dist/Qel_Config.ini" "$folder/Qel_Config.ini"
# The demo's platform remembered as a login to it saves it in the login window's settings
# ([Login_Info]: the server in the list and chosen, its port, the user, and "Check" 0 as after a
# login with the user on the command line): a client started with no command line shows them. An
# automatic login saves nothing, so the demo writes them itself.
perl -e '
  my ($file, $server, $port, $user) = @ARGV;
  open(my $in, "<", $file) or die "demo: cannot read $file\n";
  my @lines = <$in>;
  close $in;
  my ($start, $end);
  for my $i (0 .. $#lines) {
    next unless $lines[$i] =~ /^\s*\[(.*)\]\s*$/;
    if (defined $start) { $end = $i; last; }
    $start = $i if lc($1) eq "login_info";
  }
  if (!defined $start) {
    $lines[-1] .= "\n" if @lines && $lines[-1] !~ /\n$/;
    push @lines, "[Login_Info]\n";
    $start = $#lines;
  }
  $end = @lines unless defined $end;
  my (%value, %at);
  for my $i ($start + 1 .. $end - 1) {
    next unless $lines[$i] =~ /^\s*([^=\s][^=]*?)\s*=(.*?)\r?$/;
    $value{lc $1} = $2;
    $at{lc $1} = $i;
  }
  my $count = ($value{servernum} // 0) =~ /^(\d+)/ ? $1 : 0;
  my ($number) = grep { ($value{"serverip$_"} // "") eq $server } 1 .. $count;
  my %set = (DefaultIPNum => $number, ServerPort => $port, UserName => $user, Check => 0);
  if (!$number) {
    $number = $count + 1;
    %set = (%set, DefaultIPNum => $number, ServerNum => $number, "ServerIP$number" => $server);
  }
  my @added;
  for my $key (sort keys %set) {
    if (exists $at{lc $key}) { $lines[$at{lc $key}] = "$key=$set{$key}\n"; }
    else { push @added, "$key=$set{$key}\n"; }
  }
  splice(@lines, $end, 0, @added);
  open(my $out, ">", $file) or die "demo: cannot write $file\n";
  print $out @lines;
  close $out or die "demo: cannot write $file\n";
' "$folder/Qel_Config.ini" 127.0.0.1 "$port" "$user"
# A decoder output selected in the device tree takes the cameras opened from it (the demo's decoders).
grep -q '^EnableDirectMatrix=' "$folder/Qel_Config.ini" ||
  sed -i 's/^\[Function\]$/[Function]\nEnableDirectMatrix=1/' "$folder/Qel_Config.ini"
# The alarm scheme's sound files, where the client looks for them.
mkdir -p "$folder/sound"
for f in tools/simplatform/demodocs/sound/*.wav; do
  [ -f "$folder/sound/$(basename "$f")" ] || cp "$f" "$folder/sound/"
done
"$build/tools/serialkeyboard/qel-keyboard-emulator" --config "$folder/Qel_Config.ini" \
  0<>"$work/keyboard-input" >"$keyboardlog" 2>&1 &
keyboardpid=$!
exec {keyboardinput}<>"$work/keyboard-input"
# This terminal's lines: "sim LINE" to the platform's control input, the others to the keyboard.
while IFS= read -r line; do
  case "$line" in
    "sim "*) printf '%s\n' "${line#sim }" >&"$siminput" ;;
    *) printf '%s\n' "$line" >&"$keyboardinput" ;;
  esac
done <&0 &
relaypid=$!
for _ in $(seq 1 100); do
  grep -q '^keyboard on ' "$keyboardlog" && break
  kill -0 "$keyboardpid" 2>/dev/null || break
  sleep 0.1
done
echo "demo: $(head -n1 "$keyboardlog"); type keyboard lines here, and platform lines after \"sim \""
tail -n +2 -f "$keyboardlog" &
tailpid=$!

if [ "$web" = 1 ]; then
  # The page: the host registers the control into a registry file of its own and calls StartClient
  # (auto-login flag, server, port, user, password: one value a line on its standard input, from
  # the shell's printf, which starts no process). The control starts Tavrin beside it, which
  # becomes QelClient (found on the path), the password on its standard input.
  hostlog="$work/web-host.log"
  nparam=0
  [ ${#autologin[@]} -gt 0 ] && nparam=1
  set +e
  printf '%s\n' "$nparam" 127.0.0.1 "$port" "$user" "$password" |
    PATH="$build/client/app:$PATH" "$build/tools/qelwebhost/qel-web-host" --registry "$work/registry.ini" \
      --register "$build/weblauncher/libQelWebActiveX.so" --call StartClient >"$hostlog" 2>&1
  hoststatus=$?
  set -e
  # What the control did, in the demo's words (its log lines without their level, time and source
  # line); the host's call-by-call lines stay in its log.
  grep -v -e '^call ' -e '^quit asked ' "$hostlog" |
    sed -E 's/^(ALL|FINEST|FINER|FINE|CONFIG|INFO|WARNING|SEVERE) +[0-9\/]+ [0-9:.]+ +[^ ]+:[0-9]+ +/demo: /' || true
  clientpid=$(sed -n 's/.*web launcher: .* started (pid \([0-9]*\)).*/\1/p' "$hostlog" | head -n1)
  if [ "$hoststatus" != 0 ] || [ -z "$clientpid" ]; then
    echo "demo: qel-web-host started no client (exit $hoststatus)" >&2
    exit 1
  fi
  # Tavrin became QelClient under the same pid; give it a moment to do so before its command line
  # is shown.
  for _ in $(seq 1 50); do
    [ "$(basename "$(readlink "/proc/$clientpid/exe" 2>/dev/null)")" = QelClient ] && break
    kill -0 "$clientpid" 2>/dev/null || break
    sleep 0.1
  done
  echo "demo: QelClient (pid $clientpid) runs with: $(tr '\0' ' ' <"/proc/$clientpid/cmdline" 2>/dev/null)"
  if tr '\0' '\n' <"/proc/$clientpid/cmdline" 2>/dev/null | grep -qxF -- "$password"; then
    echo "demo: the password is on its command line" >&2
  else
    echo "demo: no password on its command line (ps -o args -p $clientpid shows the same)"
  fi
  # Not a child of this script: watched until it ends (its lines go to the host's log), and the
  # client it starts again after it.
  demo_watch "$clientpid" "$seconds" "$hostlog"
  clientpid=
  echo "demo: QelClient ended"
  exit 0
fi

# The password on the client's standard input, as the web launcher hands it over: a command line
# is readable by every local user. The client's lines go to a file shown here (the watch reads the
# pid of a client started again there); the reader ends once the watch is over and it has shown
# everything (it ends after its stand-in process).
clientlog="$work/client.log"
: >"$clientlog"
sleep infinity &
clienttailend=$!
tail -n +1 -f --pid="$clienttailend" "$clientlog" &
clienttailpid=$!
"$client" -i 127.0.0.1 -p "$port" -u "$user" -wstdin "${autologin[@]}" <<<"$password" >>"$clientlog" 2>&1 &
clientpid=$!
demo_watch "$clientpid" "$seconds" "$clientlog"
status=0
wait "$clientpid" || status=$?
kill "$clienttailend" 2>/dev/null || true
wait "$clienttailpid" 2>/dev/null || true
clienttailend=
clienttailpid=
if [ "$demo_watched" = "$clientpid" ]; then
  echo "demo: QelClient ended with $status"
else
  # A client started again is not this script's child: its exit status is not the demo's to read.
  echo "demo: QelClient ended (started again as pid $demo_watched)"
  status=0
fi
clientpid=
exit "$status"
