# shellcheck shell=bash
# Sourced by scripts/demo.sh (--map) and scripts/screenshot.sh (map-control-zoom): the simulated
# platform's picture server on 127.0.0.1 and a demo site map document whose pictures it serves (it
# draws a floor plan with the file's name for every picture), shown by the map control's review
# host tools/qel-map-host.
#   map_site_start BUILD [PORT] starts BUILD's qel-simplatform, waits for its picture server and
#                              writes the document, a registry file and the control's texts file
#                              into a folder of its own ($map_site_dir); with PORT, the document
#                              names that port and no platform is started (a failing fetch)
#   map_site_host BUILD OPT... runs BUILD's qel-map-host on that document: the cameras enabled and
#                              named, camera 1001 blinking, the English texts; OPT are further
#                              options (--zoom-steps N, --png FILE, --show SECONDS)
#   map_site_stop              stops the platform and removes the folder

map_site_pid=
map_site_dir=

map_site_start() {
  local build=$1
  local port=${2:-}
  map_site_dir=$(mktemp -d)
  if [ -z "$port" ]; then
    local log="$map_site_dir/simplatform.log"
    QEL_SIM_PASSWORD=map "$build/tools/simplatform/qel-simplatform" --port 0 --user admin --groups 1 \
      --no-devices --dms 0 >"$log" 2>&1 &
    map_site_pid=$!
    for _ in $(seq 1 600); do
      port=$(sed -n 's/.*picture server listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -n1)
      [ -n "$port" ] && break
      kill -0 "$map_site_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -z "$port" ]; then
      echo "map site: qel-simplatform's picture server did not start:" >&2
      cat "$log" >&2
      return 1
    fi
    echo "map site: pictures served on 127.0.0.1:$port" >&2
  fi
  # The host program's folder: the control reads its button texts from ocx/English.ini there.
  mkdir -p "$map_site_dir/home/ocx" "$map_site_dir/pictures"
  cp client/resources/ocx/English.ini "$map_site_dir/home/ocx/"
  cat >"$map_site_dir/site.xml" <<EOF
<?xml version="1.0"?>
<MapInfo>
  <Images id="1" imgRoot="http://127.0.0.1:$port/maps/">
    <Image id="1" name="Campus" title="Campus" image="campus.jpg"/>
    <Image id="2" name="Hall" title="Hall" image="hall.jpg"/>
  </Images>
  <Maps>
    <Map id="1" linkPos="0:0">
      <Camera id="1001" type="1" direction="2" pos="90:80"/>
      <Camera id="1002" type="2" direction="0" pos="420:120"/>
      <Camera id="1003" type="1" direction="4" pos="250:330"/>
      <Door id="7" physicalid="p7" title="Gate" pos="540:400" type="1" num="1"/>
      <Map id="2" linkPos="330:240">
        <Camera id="2001" type="3" direction="0" pos="200:200"/>
      </Map>
    </Map>
  </Maps>
</MapInfo>
EOF
}

# Two names are longer than a label line (ten characters): their labels break between words.
map_site_host() {
  local build=$1
  shift
  QEL_HOME="$map_site_dir/home" "$build/tools/qelmaphost/qel-map-host" --registry "$map_site_dir/registry.ini" \
    --register "$build/mapctrl/libKorvane.so" --img-path "$map_site_dir/pictures" --picture-server 127.0.0.1 \
    --language 1 --enable-camera 1001 --enable-camera 1002 --enable-camera 1003 --enable-camera 2001 \
    --name "1001=Main entrance" --name "1002=Car park north" --name "1003=Dock" \
    --name "2001=Hall" --map "$map_site_dir/site.xml" --flash 1:1001 "$@"
}

map_site_stop() {
  if [ -n "$map_site_pid" ]; then
    kill "$map_site_pid" 2>/dev/null || true
    wait "$map_site_pid" 2>/dev/null || true
  fi
  map_site_pid=
  [ -n "$map_site_dir" ] && rm -rf "$map_site_dir"
  map_site_dir=
}
