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
#                              platform/playsdk/framepaint.h (pictures scaled to each window)
#   ui/toolkit/           -> platform/ui, platform/win, base
#   mapctrl/              -> platform/component, platform/ui, ui/toolkit, base
#   weblauncher/          -> platform/component, platform/win, base
#   client/               -> ui/toolkit, platform/ui, platform/videownd, platform/component,
#                            player (public header only), logic, model, protocol, base, platform/win,
#                            tools/driver (the login sequence the login window shares with qel-cli);
#                            its tests and test fixtures (*fixture.h) also tools/tests/childprocess.h
#   tools/, bench/, fuzz/ -> anything below client/
# Every folder may include its own headers, and a test file (*_test.cpp) may also include the
# test scaffolding of platform/testing/.
# Qt headers: only platform/ui, platform/videownd, ui/, client/, mapctrl/ (and the programs of
# tools/ and bench/, which may use anything below client/).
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
    platform/videownd) echo "base/ platform/ui/ platform/component/ platform/surface/ platform/playsdk/framepaint.h platform/win/" ;;
    platform/*) echo "base/" ;;
    ui/toolkit) echo "platform/ui/ platform/win/ base/" ;;
    mapctrl) echo "platform/component/ platform/ui/ ui/toolkit/ base/" ;;
    weblauncher) echo "platform/component/ platform/win/ base/" ;;
    client)
        echo "ui/toolkit/ platform/ui/ platform/videownd/ platform/component/ player/ovelaplayer.h" \
            "logic/ model/ protocol/ base/ platform/win/ tools/driver/"
        if [[ ${2:-} == *_test.cpp || ${2:-} == *fixture.h ]]; then echo "tools/tests/childprocess.h"; fi
        ;;
    tools | bench | fuzz) echo "*" ;;
    *) echo "?" ;;
    esac
}

# The folder a path belongs to, as the arrows name it.
folder_of() {
    case "$1" in
    platform/*/* | ui/*/*)
        local rest=${1#*/}
        echo "${1%%/*}/${rest%%/*}"
        ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
    esac
}

qt_allowed() {
    case "$1" in
    platform/ui/* | platform/videownd/* | ui/* | client/* | mapctrl/* | tools/* | bench/*) return 0 ;;
    *) return 1 ;;
    esac
}

failures=0
fail() {
    echo "check-includes: $1" >&2
    failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
    from=$(folder_of "$file")
    [ -n "$from" ] || continue
    rules=$(allowed "$from" "$file")
    if [ "$rules" = "?" ]; then
        fail "$file: its folder '$from' has no dependency rule (add one to scripts/check-includes.sh)"
        continue
    fi
    while IFS=: read -r line target; do
        [ -n "$line" ] || continue
        if [[ $target =~ \<(Q[A-Za-z0-9]*|Qt[A-Za-z0-9]*/[^>]*)\> ]]; then
            qt_allowed "$file" || fail "$file:$line: Qt header <${BASH_REMATCH[1]}> outside the Qt folders"
            continue
        fi
        [[ $target =~ \"([^\"]+)\" ]] || continue
        header=${BASH_REMATCH[1]}
        case "$header" in
        */*) ;;
        *) continue ;;  # the file's own folder
        esac
        if [[ $header == ../* || $header == */../* ]]; then
            fail "$file:$line: \"$header\": write includes from the project root"
            continue
        fi
        to=$(folder_of "$header")
        [ "$to" = "$from" ] && continue
        if [[ $header == platform/testing/* && ($file == *_test.cpp || $rules == "*") ]]; then
            continue
        fi
        # The client's end-to-end tests check pictures against the simulated cameras' test pattern,
        # and the benchmarks measure the client's own parts.
        if [[ $header == tools/simplatform/testpattern.h && ($file == client/*_test.cpp || $file == client/*fixture.h) ]] ||
            [[ $header == client/* && $from == bench ]]; then
            continue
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
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" | sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*/\1:/' || true)
done < <(git ls-files -z '*.cpp' '*.cc' '*.h' '*.hpp' '*.inc')

if [ $failures -gt 0 ]; then
    echo "check-includes: $failures include(s) against the dependency arrows" >&2
    exit 1
fi
echo "check-includes: ok"
