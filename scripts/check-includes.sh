#!/usr/bin/env bash
# Fails when a tracked C++ file includes a project header that its folder may not depend on, or
# a Qt header outside the folders that may use Qt; lists the places. Includes are written from
# the project root ("protocol/rud/rudcodec.h"); a name without a folder is the file's own folder.
#
# The arrows ("may depend on"), from the house plan:
#   base/                 -> nothing of the project
#   protocol/             -> base
#   model/                -> protocol (record layouts), base
#   logic/                -> model, protocol, base, platform/devsdk, platform/win,
#                            platform/playsdk (the decode channels sit on the player SDKs),
#                            platform/stream (the stream analysers), player (its public header only)
#   player/               -> platform/playsdk, platform/surface, platform/stream, base
#   platform/X/           -> base; besides:
#       platform/ui         -> platform/win, platform/surface
#       platform/playsdk    -> platform/stream (the frame container), platform/surface (renderers)
#       platform/component  -> platform/win, platform/ui/wintypes.h (handle types, no Qt)
#       platform/videownd   -> platform/ui, platform/component, platform/surface, platform/win,
#                              platform/playsdk/framepaint.h (pictures scaled to each window),
#                              platform/playsdk/cdrawcontext.h (overlays drawn over them)
#   ui/toolkit/           -> platform/ui, platform/win, base; and model/organization/rightcodes.h (the
#                            right codes the device tree asks about, named once)
#   mapctrl/              -> platform/component, platform/ui, platform/win, ui/toolkit, base
#   weblauncher/          -> platform/component, platform/win, base
#   client/X/             -> ui/toolkit, platform/ui, platform/videownd, platform/component,
#                            player (public header only), logic, model, protocol, base, platform/win;
#                            its tests, test fixtures (*fixture.h) and screenshot programs
#                            (*screenshot_main.cpp) also tools/tests/childprocess.h;
#                            and, inside the client, from the floor up (a panel never reaches up to
#                            the main window, which it is handed as client/shell/mainwindowservices.h):
#       client/localdb      -> nothing else of the client
#       client/shell        -> nothing else of the client; besides client/localdb (the configuration
#                              holds the local database), which every folder above it may use too
#       client/watch, client/services, client/skin -> client/shell
#       client/video, client/config   -> client/shell, client/services
#       client/talk         -> client/shell, client/services, client/skin
#       client/favorites    -> client/shell, client/services, client/skin, client/video
#       client/devtree      -> client/shell, client/services, client/skin, client/video, client/talk,
#                              client/favorites
#       client/ptz          -> client/shell, client/services, client/skin, client/video
#       client/infobox, client/settings -> client/shell, client/services, client/skin
#       client/bars         -> client/shell, client/services, client/skin, client/infobox,
#                              client/settings
#       client/mainwnd      -> client/shell, client/services, client/skin, client/bars, client/config,
#                              client/video, client/infobox
#       client/login        -> client/shell, client/services
#       client/pictures     -> client/shell, client/services, client/skin, client/devtree, client/video
#       client/playback     -> client/shell, client/services, client/skin, client/devtree, client/video
#       client/serial       -> client/shell, client/services, client/skin; and platform/serial (the port)
#       client/alarm        -> client/shell, client/services, client/config
#       client/alarmwnd     -> client/shell, client/services, client/skin, client/config, client/video,
#                              client/talk, client/devtree
#       client/alarmcfg     -> client/shell, client/services, client/skin, client/config, client/video,
#                              client/talk, client/devtree, client/alarm, client/alarmwnd
#       client/emap         -> client/shell, client/services, client/config; and what a host of
#                              the map control includes (mapctrl/korvaneids.h, mapctrl/nodeinfo.h)
#       client/monitor      -> client/shell, client/services, client/skin, client/video, client/ptz,
#                              client/config
#       client/infocentre   -> client/shell, client/services, client/skin, client/config, client/video,
#                              client/alarmwnd (the alarm colour bar it hosts)
#       client/face         -> client/shell, client/services, client/skin
#       client/tvwall       -> client/shell, client/services, client/skin, client/config, client/video,
#                              client/ptz, client/devtree, client/alarm, client/monitor
#       client/app          -> every client folder
#   tools/, bench/, fuzz/ -> anything below client/ (fuzz/ also client/localdb/ and
#                            client/serial/serialkeyboard.h and client/playback/timelinetable.h;
#                            fuzz/ and tools/ also client/serial/keyframe.h; fuzz/ also
#                            client/alarm/alarmharness.h, the alarm processor with its stores, and
#                            client/alarmcfg/alarmschemefiles.h, the reading of imported schemes,
#                            and client/tvwall/snscreencontroller.h, a screen controller's address,
#                            and client/infocentre/showivsalarmpicoverlay.h, the IVS record overlay)
# Every folder may include its own headers, and a test file (*_test.cpp) may also include the
# test scaffolding of platform/testing/.
# Qt headers: only platform/ui, platform/videownd, ui/, client/, mapctrl/ (and the programs of
# tools/ and bench/, which may use anything below client/; and fuzz/ivs_record_fuzz.cpp, which draws).
set -euo pipefail
cd "$(dirname "$0")/.."

# Prints the allowed include prefixes of a folder (a prefix ending in "/" is a folder, any other
# is one header), or "*" for "anything below client/".
allowed() {
    case "$1" in
    base) echo "" ;;
    protocol) echo "base/" ;;
    model) echo "protocol/ base/" ;;
    logic) echo "model/ protocol/ base/ platform/devsdk/ platform/win/ platform/playsdk/ platform/stream/ player/ovelaplayer.h" ;;
    player) echo "platform/playsdk/ platform/surface/ platform/stream/ base/" ;;
    platform/ui) echo "base/ platform/win/ platform/surface/" ;;
    platform/playsdk) echo "base/ platform/stream/ platform/surface/" ;;
    platform/component) echo "base/ platform/win/ platform/ui/wintypes.h" ;;
    platform/videownd) echo "base/ platform/ui/ platform/component/ platform/surface/ platform/playsdk/framepaint.h platform/playsdk/cdrawcontext.h platform/win/" ;;
    platform/*) echo "base/" ;;
    ui/toolkit) echo "platform/ui/ platform/win/ base/ model/organization/rightcodes.h" ;;
    mapctrl) echo "platform/component/ platform/ui/ platform/win/ ui/toolkit/ base/" ;;
    weblauncher) echo "platform/component/ platform/win/ base/" ;;
    client/*)
        local below
        case "$1" in
        client/localdb) below="" ;;
        client/shell) below="localdb" ;;
        client/watch | client/services | client/skin) below="shell" ;;
        client/video | client/config) below="shell services" ;;
        client/talk) below="shell services skin" ;;
        client/favorites) below="shell services skin video" ;;
        client/devtree) below="shell services skin video talk favorites" ;;
        client/ptz) below="shell services skin video" ;;
        client/infobox | client/settings) below="shell services skin" ;;
        client/bars) below="shell services skin infobox settings" ;;
        client/mainwnd) below="shell services skin bars config video infobox" ;;
        client/login) below="shell services" ;;
        client/pictures) below="shell services skin devtree video" ;;
        client/playback) below="shell services skin devtree video" ;;
        client/serial) below="shell services skin" ;;
        client/alarm) below="shell services config" ;;
        client/alarmwnd) below="shell services skin config video talk devtree" ;;
        client/alarmcfg) below="shell services skin config video talk devtree alarm alarmwnd" ;;
        client/emap) below="shell services config" ;;
        client/monitor) below="shell services skin video ptz config" ;;
        client/infocentre) below="shell services skin config video alarmwnd" ;;
        client/face) below="shell services skin" ;;
        client/tvwall) below="shell services skin config video ptz devtree alarm monitor" ;;
        client/app) below="shell watch services skin video talk config devtree favorites infobox settings bars mainwnd login pictures ptz serial playback alarm alarmwnd emap alarmcfg monitor infocentre face tvwall" ;;
        *)
            echo "?"
            return
            ;;
        esac
        echo "ui/toolkit/ platform/ui/ platform/videownd/ platform/component/ player/ovelaplayer.h" \
            "logic/ model/ protocol/ base/ platform/win/"
        if [[ ${2:-} == *_test.cpp || ${2:-} == *fixture.h || ${2:-} == *screenshot_main.cpp ]]; then
            echo "tools/tests/childprocess.h"
        fi
        for folder in $below; do echo "client/$folder/"; done
        if [[ " $below " == *" shell "* ]]; then echo "client/localdb/"; fi
        if [[ $1 == client/serial || $1 == client/app ]]; then echo "platform/serial/"; fi
        if [[ $1 == client/emap ]]; then echo "mapctrl/korvaneids.h mapctrl/nodeinfo.h"; fi
        ;;
    tools | bench | fuzz) echo "*" ;;
    *) echo "?" ;;
    esac
}

# The folder a path belongs to, as the arrows name it, in REPLY (no subshell: the check runs it
# for every include of the tree).
folder_of() {
    case "$1" in
    platform/*/* | ui/*/* | client/*/*)
        local rest=${1#*/}
        REPLY="${1%%/*}/${rest%%/*}"
        ;;
    */*) REPLY="${1%%/*}" ;;
    *) REPLY="" ;;
    esac
}

# The allowed prefixes of a file's folder, in REPLY, worked out once per folder and kind of file.
declare -A rules_cache
rules_of() {
    local from=$1 file=$2 key=$1
    if [[ $file == *_test.cpp || $file == *fixture.h || $file == *screenshot_main.cpp ]]; then
        key="$from test"
    fi
    if [ -z "${rules_cache[$key]+set}" ]; then
        rules_cache[$key]=$(allowed "$from" "$file" | tr '\n' ' ')
        rules_cache[$key]=${rules_cache[$key]% }
    fi
    REPLY=${rules_cache[$key]}
}

qt_allowed() {
    case "$1" in
    platform/ui/* | platform/videownd/* | ui/* | client/* | mapctrl/* | tools/* | bench/* | fuzz/tvwall_grid_fuzz.cpp | fuzz/ivs_record_fuzz.cpp) return 0 ;;
    *) return 1 ;;
    esac
}

sources="*.cpp *.cc *.h *.hpp *.inc"
include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
include_strip='s/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*/\1:/'

failures=0
fail() {
    echo "check-includes: $1" >&2
    failures=$((failures + 1))
}

# Checks one include of a file: file is its path in the tree (which names its folder), from its
# folder, rules what the folder may include, line the include's line number and target the rest
# of the line after "#include".
check_include() {
    local file=$1 from=$2 rules=$3 line=$4 target=$5
    local header to ok prefix
    if [[ $target =~ \<(Q[A-Za-z0-9]*|Qt[A-Za-z0-9]*/[^>]*)\> ]]; then
        qt_allowed "$file" || fail "$file:$line: Qt header <${BASH_REMATCH[1]}> outside the Qt folders"
        return 0
    fi
    [[ $target =~ \"([^\"]+)\" ]] || return 0
    header=${BASH_REMATCH[1]}
    case "$header" in
    */*) ;;
    *) return 0 ;;  # the file's own folder
    esac
    if [[ $header == ../* || $header == */../* ]]; then
        fail "$file:$line: \"$header\": write includes from the project root"
        return 0
    fi
    folder_of "$header"
    to=$REPLY
    [ "$to" = "$from" ] && return 0
    if [[ $header == platform/testing/* && ($file == *_test.cpp || $rules == "*") ]]; then
        return 0
    fi
    # The client's end-to-end tests check pictures against the simulated cameras' test pattern,
    # and the benchmarks measure the client's own parts; the local database's file is outside
    # bytes its fuzz target reads, and so are the control keyboard's key frames (which the
    # keyboard emulator of tools/ also writes) and the keys they become, and the record entries
    # the time line paints, and the device alarms and scheme documents the alarm processor
    # reads. A whole-program test gives the program a tone for its microphone.
    # The download tests of the playback window read the files back with the container reader
    # against what the simulated media server sends, and the recording tests of the playback
    # window and the live grid read the picture each window's player shows, to the millisecond.
    # The video window's card painter is compared with the software painter on the player SDKs'
    # test clip.
    if [[ $header == platform/playsdk/testclip.h && $file == platform/videownd/*_test.cpp ]] ||
        [[ $header == tools/simplatform/testpattern.h && ($file == client/*_test.cpp || $file == client/*fixture.h) ]] ||
        [[ ($header == tools/simplatform/simplayback.h || $header == platform/stream/streamreader.h) &&
            ($file == client/*_test.cpp || $file == client/*fixture.h) ]] ||
        [[ $header == platform/playsdk/audiocapture.h && $file == client/*_test.cpp ]] ||
        [[ $header == platform/playsdk/psdkport.h && $file == client/*_test.cpp ]] ||
        [[ $header == client/* && $from == bench ]] || [[ $header == client/localdb/* && $from == fuzz ]] ||
        [[ $header == client/serial/keyframe.h && ($from == fuzz || $from == tools) ]] ||
        [[ $header == client/serial/serialkeyboard.h && $from == fuzz ]] ||
        [[ $header == client/playback/timelinetable.h && $from == fuzz ]] ||
        [[ $header == client/alarm/alarmharness.h && $from == fuzz ]] ||
        [[ $header == client/alarmcfg/alarmschemefiles.h && $from == fuzz ]] ||
        [[ $header == client/tvwall/videowndmanagedlg.h && $from == fuzz ]] ||
        [[ $header == client/tvwall/snscreencontroller.h && $from == fuzz ]] ||
        [[ $header == client/infocentre/showivsalarmpicoverlay.h && $from == fuzz ]]; then
        return 0
    fi
    ok=0
    if [ "$rules" = "*" ]; then
        [[ $header == client/* ]] || ok=1
    else
        for prefix in $rules; do
            if [[ $prefix == */ && $header == "$prefix"* ]] || [ "$header" = "$prefix" ]; then
                ok=1
                break
            fi
        done
    fi
    [ $ok = 1 ] || fail "$file:$line: \"$header\": $from/ may not depend on $to/"
}

# Checks one file's folder rule and every include it holds: file is its path in the tree, source
# the file read (the same file, or a planted copy in the self-test).
check_file() {
    local file=$1 source=${2:-$1} from rules line target
    folder_of "$file"
    from=$REPLY
    [ -n "$from" ] || return 0
    rules_of "$from" "$file"
    rules=$REPLY
    if [ "$rules" = "?" ]; then
        fail "$file: its folder '$from' has no dependency rule (add one to scripts/check-includes.sh)"
        return 0
    fi
    while IFS=: read -r line target; do
        [ -n "$line" ] || continue
        check_include "$file" "$from" "$rules" "$line" "$target"
    done < <(grep -nE "$include_line" "$source" | sed -E "$include_strip" || true)
}

# --self-test: planted files must fail (a panel reaching up to the main window, a pair of client
# folders including each other) and a main-window file including its own class must pass.
if [ "${1:-}" = "--self-test" ]; then
    plant=$(mktemp)
    trap 'rm -f "$plant"' EXIT
    expect() {
        local want=$1 path=$2 include=$3
        printf '#include "%s"\n' "$include" >"$plant"
        failures=0
        check_file "$path" "$plant" 2>/dev/null
        if { [ "$want" = fail ] && [ $failures -eq 0 ]; } || { [ "$want" = pass ] && [ $failures -ne 0 ]; }; then
            echo "check-includes self-test: $path including $include should $want" >&2
            exit 1
        fi
    }
    expect fail client/devtree/planted.cpp client/mainwnd/qelclientdlg.h
    expect fail client/video/planted.cpp client/mainwnd/qelclientdlg.h
    expect fail client/config/planted.h client/mainwnd/qelclientdlg.h
    expect fail client/bars/planted.cpp client/mainwnd/mainwndbars.h
    expect fail client/video/planted.cpp client/devtree/devictreedlg.h
    expect fail client/skin/planted.cpp client/bars/titlebar.h
    expect fail client/login/planted.cpp tools/driver/loginsequence.h
    expect pass client/devtree/planted.cpp client/video/videodisplaydlg.h
    expect pass client/mainwnd/planted.cpp client/mainwnd/qelclientdlg.h
    expect pass client/app/planted.cpp client/mainwnd/qelclientdlg.h
    expect pass client/login/planted.cpp logic/login/loginsequence.h
    echo "check-includes: self-test ok"
    exit 0
fi

# One pass: every folder's rule is checked once per file, then every include of the tree, read by
# one git grep (a process per file made the check take minutes on a small machine).
declare -A file_from file_rules
while IFS= read -r -d '' file; do
    folder_of "$file"
    [ -n "$REPLY" ] || continue
    from=$REPLY
    rules_of "$from" "$file"
    if [ "$REPLY" = "?" ]; then
        fail "$file: its folder '$from' has no dependency rule (add one to scripts/check-includes.sh)"
        continue
    fi
    file_from[$file]=$from
    file_rules[$file]=$REPLY
done < <(git ls-files -z $sources)

while IFS= read -r -d '' file && IFS= read -r -d '' line && IFS= read -r target; do
    [ -n "${file_from[$file]+set}" ] || continue
    [[ $target =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*(.*)$ ]] || continue
    check_include "$file" "${file_from[$file]}" "${file_rules[$file]}" "$line" "${BASH_REMATCH[1]}"
done < <(git grep -z -n -E "$include_line" -- $sources || true)

if [ $failures -gt 0 ]; then
    echo "check-includes: $failures include(s) against the dependency arrows" >&2
    exit 1
fi
echo "check-includes: ok"
