#!/usr/bin/env bash
# Shows a named test window (or a toolkit window: toolkit-gallery, toolkit-combo-dropdown (the
# gallery with a skinned combo box's list dropped down), toolkit-message-box, toolkit-notifier; or a client bar or small window: client-title-bar, client-lock-screen,
# client-localset-start, ...) offscreen and saves it as build-release/screenshots/NAME.png.
# client-login and client-main log in to the simulated platform and save both the login window and
# the main window after the login (client-login.png and client-main.png);
# client-live logs in to a platform with cameras and saves the main window with the device tree and
# a camera opened live by the start options (-op monitor -cam) (client-live.png);
# colour-panel shows the colour panel beside that live camera after raising its brightness
# (colour-panel.png); window-menu draws that live window's menu with its "IVS Show" sub-menu open
# (window-menu.png) and live-snapshot-picture saves the picture library's dialog showing a
# snapshot of it (live-snapshot-picture.png).
# picture-query (a query that found three pictures, one shown with its details) and
# picture-manager (the picture library's dialog for a new snapshot) use a local database of their
# own in a temporary program folder.
# talk-window (a group of two cameras broadcasting) and audio-settings (its second opening with the
# first choice preselected) show the talk windows over an organisation held in memory.
# playback-timeline (a camera's day in every record colour, the hour bar at the played time),
# playback-control-bar (a record file playing at 4X with sound) and month-calendar (February 2000,
# the 29th chosen, the 14th as today) show the playback window's widgets with sample data.
# favourites shows the device panel's favourites page: folders, live and plain favourites, a
# ticked folder.
# cruise-list, cruise-editor, preset-points, aux-scan-pattern, aux-switch and camera-menu show the
# PTZ panel's sub-dialogs for a sample camera.
# serial-settings shows the serial port settings with a kept choice preselected.
# monitor-task-editor (the all-windows tab with rows), monitor-task-editor-window (a window's tab,
# a row loaded for update), monitor-task-list, monitor-project-list, monitor-project-editor and
# monitor-save-as-task show the monitor scheme's windows over a sample scheme.
# tvwall-grid (a TV wall's screens with splits, counts and state pictures over a big screen with a
# blank part), tvwall-screen-menu (the same with a screen's split menu open) and
# matrix-status-panel (the matrix status panel with its clock) use a sample wall held in memory.
# tvwall-task-editor (a stored task on a wall of four screens: splits and count pictures) and
# tvwall-task-editor-intime (the same in in-time mode, window 2 of screen 4 current) show the
# TV-wall task editor over a sample wall and organisation.
# tvwall-sheet-tasks (the TV-wall sheet, a stand-in page on its task tab), tvwall-project-editor
# (a project's periods, a period being entered) and screen-controller (the screen controllers'
# window, a controller's page shown) over a sample TV-wall scheme and organisation.
# tvwall-alarmlink-page (missions, a mission's window links, the periods), tvwall-alarmlink-editor
# (mapped tree, screen grid, link list) and tvwall-alarmlink-picker (the alarm-source tree) show the
# TV-wall alarm-link windows over a sample document and organisation.
# download-list (downloads waiting, downloading with progress, finished and failed) and record-list
# (the record list's mode 1 with records of several types, some ticked) show the playback window's
# lists with sample rows held in memory.
# record-search shows the record search page with two cameras in the multi-play list and a day
# chosen, over an organisation held in memory.
# alarm-search shows the alarm search page while a recorder's day is searched, beside the record
# list in mode 2 with the alarms found so far and the records linked to the first one; its
# filter-mode menu is drawn open under its button.
# local-record-search shows the local record search page after a search of a department's day, the
# files found in the record list beside it; time-download the time-span dialog with a preset day.
# playback-window shows the playback window against qel-simplatform: four simulated cameras playing
# in step by time, with the control bar, the time line and the record list.
# tag-search (tags saved through the tagging dialog and found, the advanced panel shown) and tagging
# (the tagging dialog in add mode over a playing window) show the tag pages against qel-simplatform.
# map-control-fit (the demo site map of scripts/map-site.sh fitted: cameras with labels, a door and
# a sub-map link), map-control-blink (the same with a camera blinking, its mark shown),
# map-control-zoom (zoomed in by four steps of the slider's button) and map-control-placeholder (a
# map whose picture can't be fetched) show the map control in qel-map-host, the pictures fetched
# from qel-simplatform's picture server.
# web-launcher-control shows the web launcher control's face, painted by its review host qel-web-host.
# emap-window (the e-map window opened from the right tool bar over the simulated platform's demo
# site, its pictures fetched from the picture server), emap-window-zoomed (four steps of the
# slider's button), emap-device-tree-popup and emap-overview (the panel's buttons), emap-domain
# (the domain link 7 loaded), emap-rubber-band (a frame dragged around two cameras) and
# emap-placeholder (a map whose picture can't be fetched) log in to qel-simplatform and save the
# e-map window.
# alarm-scheme-dialog (two schemes and their periods), alarm-config-global (a new scheme's global
# page with sounds), alarm-config-arming and alarm-config-arming-page2 (the arming page's two pages
# of a recorder of 17 channels), alarm-config-linkage (the linkage page's coloured tree),
# alarm-link-video-dialog and alarm-link-output-dialog show the alarm configuration's windows over
# sample schemes and a sample organisation.
# info-deal-dialog and multi-confirm-dialog show the alarm handling dialogs for sample alarms;
# ivs-picture-cross-line and ivs-picture-cross-fence the IVS alarm picture window with the rule of
# a sample record drawn over a sample picture.
#   scripts/screenshot.sh NAME        (no NAME: lists the names)
# It builds only the program it needs, in the Release tree the demo and the benchmarks share
# (build-release/, scripts/release-tree.sh); QEL_JOBS=N caps the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/release-tree.sh
source scripts/release-tree.sh
build=build-release
out="$build/screenshots"

# The simulated platform with the given options and the client's screenshot program logged in to
# it with the given options.
client_shot() {
  local sim_options=$1
  shift
  release_tree_build "$build" qel-client-screenshot qel-simplatform
  mkdir -p "$out"
  simlog=$(mktemp)
  # shellcheck disable=SC2086
  QEL_SIM_PASSWORD=shot "$build/tools/simplatform/qel-simplatform" --port 0 --user admin $sim_options >"$simlog" 2>&1 &
  simpid=$!
  trap 'kill $simpid 2>/dev/null || true; rm -f "$simlog"' EXIT
  port=
  for _ in $(seq 1 600); do
    port=$(sed -n 's/.*CMS listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$simlog" | head -n1)
    [ -n "$port" ] && break
    kill -0 "$simpid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "screenshot: qel-simplatform did not start:" >&2
    cat "$simlog" >&2
    exit 1
  fi
  echo shot | QT_QPA_PLATFORM=offscreen "$build/client/app/qel-client-screenshot" --port "$port" --user admin \
    --out "$out" "$@"
}
case "${1:-}" in
  web-launcher-control)
    # the web launcher control's face (a white fill and its ellipse), painted by its review host
    # qel-web-host after registering it into a registry file of its own
    release_tree_build "$build" qel-web-host QelWebActiveX
    mkdir -p "$out"
    registrydir=$(mktemp -d)
    QT_QPA_PLATFORM=offscreen "$build/tools/qelwebhost/qel-web-host" --registry "$registrydir/registry.ini" \
      --register "$build/weblauncher/libQelWebActiveX.so" --size 320x200 --png "$out/$1.png"
    rm -rf "$registrydir"
    echo "$out/$1.png"
    exit 0 ;;
  map-control-fit | map-control-blink | map-control-placeholder | map-control-zoom)
    # the map control in its review host over the demo site, its pictures from the picture server
    release_tree_build "$build" qel-map-host Korvane qel-simplatform
    mkdir -p "$out"
    # shellcheck source=scripts/map-site.sh
    source scripts/map-site.sh
    trap map_site_stop EXIT
    case "$1" in
      map-control-placeholder) map_site_start "$build" 1 ;; # nothing listens on port 1: the fetch fails at once
      *) map_site_start "$build" ;;
    esac
    extra=(--ticks 0)
    [ "$1" = map-control-blink ] && extra=(--ticks 1)         # one tick of the flash timer shows the blink mark
    [ "$1" = map-control-zoom ] && extra=(--zoom-steps 4) # four steps of the slider's button
    QT_QPA_PLATFORM=offscreen map_site_host "$build" "${extra[@]}" --png "$out/$1.png"
    echo "$out/$1.png"
    exit 0 ;;
  emap-window | emap-window-zoomed | emap-device-tree-popup | emap-overview | emap-domain | emap-rubber-band)
    client_shot "--groups 1 --departments 1 --devices 3 --channels 2 --alarm-inputs 1 --no-devices --dms 0" \
      --emap "$1"
    echo "$out/$1.png"
    exit 0 ;;
  emap-placeholder)  # the map document names a picture server nothing answers for (port 1)
    emapdir=$(mktemp -d)
    cat >"$emapdir/map.xml" <<'MAP'
<?xml version="1.0" encoding="UTF-8"?>
<MapInfo>
  <Images id="1" imgRoot="http://127.0.0.1:1/maps/">
    <Image id="1" name="Campus" title="Campus" image="campus.jpg"/>
  </Images>
  <Maps>
    <Map id="1" linkPos="0:0">
      <Camera id="ch1_1_1" type="1" direction="1" pos="120:100"/>
      <Camera id="ch1_1_2" type="2" direction="3" pos="300:220"/>
    </Map>
  </Maps>
</MapInfo>
MAP
    client_shot "--groups 1 --departments 1 --devices 1 --channels 2 --no-devices --dms 0 --emap-dir $emapdir" \
      --emap "$1"
    rm -rf "$emapdir"
    echo "$out/$1.png"
    exit 0 ;;
  client-login | client-main)
    client_shot "--groups 2 --no-devices --dms 0"
    echo "$out/client-login.png $out/client-main.png"
    exit 0 ;;
  client-live)
    client_shot "--groups 1 --departments 1 --devices 2 --channels 4 --video qcif" --live-camera ch1_1_2
    echo "$out/client-live.png"
    exit 0 ;;
  playback-window)  # four simulated cameras playing in step, against qel-simplatform
    release_tree_build "$build" qel-playback-screenshot
    program="$build/client/playback/qel-playback-screenshot" ;;
  tag-search | tagging)  # the tag pages against qel-simplatform, a camera's day playing
    release_tree_build "$build" qel-playback-tag-screenshot
    program="$build/client/playback/qel-playback-tag-screenshot" ;;
  picture-*)  # the picture windows over a local database of their own
    release_tree_build "$build" qel-pictures-screenshot
    program="$build/client/pictures/qel-pictures-screenshot" ;;
  talk-window | audio-settings)  # the talk windows over an organisation held in memory
    release_tree_build "$build" qel-talk-screenshot
    program="$build/client/devtree/qel-talk-screenshot" ;;
  download-list | record-list)  # the playback window's lists with sample rows held in memory
    release_tree_build "$build" qel-playback-lists-screenshot
    program="$build/client/playback/qel-playback-lists-screenshot" ;;
  playback-timeline | playback-control-bar | month-calendar)  # the playback window's widgets, sample data
    release_tree_build "$build" qel-playback-widgets-screenshot
    program="$build/client/playback/qel-playback-widgets-screenshot" ;;
  record-search)  # the record search page over an organisation held in memory
    release_tree_build "$build" qel-playback-search-screenshot
    program="$build/client/playback/qel-playback-search-screenshot" ;;
  alarm-search)  # the alarm search page and the record list in mode 2, sample alarms held in memory
    release_tree_build "$build" qel-playback-alarm-screenshot
    program="$build/client/playback/qel-playback-alarm-screenshot" ;;
  local-record-search | time-download)  # the local record search after a search; the time-span dialog
    release_tree_build "$build" qel-playback-local-screenshot
    program="$build/client/playback/qel-playback-local-screenshot" ;;
  favourites)  # the favourites page over an organisation held in memory
    release_tree_build "$build" qel-favorites-screenshot
    program="$build/client/favorites/qel-favorites-screenshot" ;;
  colour-panel)  # the colour panel beside a live window, its brightness raised to 128
    client_shot "--groups 1 --departments 1 --devices 1 --channels 2 --video qcif" --live-camera ch1_1_1 \
      --colour-brightness 128
    echo "$out/colour-panel.png"
    exit 0 ;;
  window-menu | live-snapshot-picture)  # a live window's menu, and its snapshot in the picture dialog
    option=--window-menu
    [ "$1" = live-snapshot-picture ] && option=--snapshot
    client_shot "--groups 1 --departments 1 --devices 1 --channels 2 --video qcif" --live-camera ch1_1_1 "$option" 1
    echo "$out/$1.png"
    exit 0 ;;
  ptz-panel | ptz-panel-advanced)  # the PTZ panel beside a live PTZ dome
    mode=short
    [ "$1" = ptz-panel-advanced ] && mode=advanced
    client_shot "--groups 1 --departments 1 --devices 1 --channels 2 --video qcif" --live-camera ch1_1_1 --ptz "$mode"
    echo "$out/$1.png"
    exit 0 ;;
  cruise-list | cruise-editor | preset-points | aux-scan-pattern | aux-switch | camera-menu)
    # the PTZ panel's sub-dialogs with a sample camera
    release_tree_build "$build" qel-ptz-dialogs-screenshot
    program="$build/client/qel-ptz-dialogs-screenshot" ;;
  tvwall-sheet-tasks | tvwall-project-editor | screen-controller)
    # the TV-wall sheet (a stand-in page on its task tab), the project editor and the screen
    # controllers' window over a sample scheme and organisation
    release_tree_build "$build" qel-tvwall-sheet-screenshot
    program="$build/client/tvwall/qel-tvwall-sheet-screenshot" ;;
  monitor-*)  # the monitor scheme's editors and pages over a sample scheme
    release_tree_build "$build" qel-monitor-screenshot
    program="$build/client/monitor/qel-monitor-screenshot" ;;
  tvwall-grid | tvwall-screen-menu | matrix-status-panel)  # the TV-wall screen grid, the matrix status panel
    release_tree_build "$build" qel-tvwall-grid-screenshot
    program="$build/client/tvwall/qel-tvwall-grid-screenshot" ;;
  tvwall-task-editor | tvwall-task-editor-intime)  # the TV-wall task editor over a sample wall
    release_tree_build "$build" qel-tvwall-task-screenshot
    program="$build/client/tvwall/qel-tvwall-task-screenshot" ;;
  tvwall-alarmlink-*)  # the TV-wall alarm-link page, editor and picker over a sample document
    release_tree_build "$build" qel-alarmlink-screenshot
    program="$build/client/tvwall/qel-alarmlink-screenshot" ;;
  alarm-scheme-dialog | alarm-config-* | alarm-link-video-dialog | alarm-link-output-dialog)
    # the alarm scheme dialog, the configuration pages and the linkage dialogs over sample schemes
    release_tree_build "$build" qel-alarmcfg-screenshot
    program="$build/client/alarmcfg/qel-alarmcfg-screenshot" ;;
  serial-settings)  # the serial port settings, a kept choice preselected
    release_tree_build "$build" qel-serial-screenshot
    program="$build/client/serial/qel-serial-screenshot" ;;
  info-deal-dialog | multi-confirm-dialog | ivs-picture-*)  # the handling dialogs, the IVS picture window
    release_tree_build "$build" qel-infodeal-screenshot
    program="$build/client/infocentre/qel-infodeal-screenshot" ;;
  client-*)  # the main window's bars and small windows, with the project's own sets
    release_tree_build "$build" qel-bars-screenshot
    program="$build/client/bars/qel-bars-screenshot" ;;
  face-list-horizontal | face-list-vertical | face-match-list | face-recognition)
    # the face windows with sample faces and results held in memory
    release_tree_build "$build" qel-face-screenshot
    program="$build/client/face/qel-face-screenshot" ;;
  toolkit-*)  # the UI toolkit's windows, with the project's own skin
    release_tree_build "$build" qel-toolkit-gallery
    program="$build/ui/toolkit/qel-toolkit-gallery" ;;
  *)
    release_tree_build "$build" qel-ui-screenshot
    program="$build/platform/ui/qel-ui-screenshot" ;;
esac
if [ $# -eq 0 ]; then
  "$program" || true
  echo "also: client-login client-main client-live playback-window tag-search tagging picture-query picture-manager talk-window audio-settings download-list record-list playback-timeline playback-control-bar month-calendar record-search alarm-search local-record-search time-download favourites colour-panel window-menu live-snapshot-picture ptz-panel ptz-panel-advanced cruise-list cruise-editor preset-points aux-scan-pattern aux-switch camera-menu serial-settings web-launcher-control; the families map-control-* emap-* tvwall-* monitor-* alarm-* face-* toolkit-* client-* (qel-bars-screenshot lists the client-* names)" >&2
  exit 2
fi
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$program" "$1" "$out/$1.png"
echo "$out/$1.png"
