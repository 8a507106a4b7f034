#!/usr/bin/env bash
# Fails when a LOGIC_COMMAND's slots are reached by position outside logic/core/: a "param[",
# "text1", "text2", "origId", SetParam64 or GetParam64 belongs in logic/core/logicmessage.h and the
# typed records of logic/core/records/; everywhere else code names the fields of a record. The
# files not yet converted are listed in scripts/records-pending.txt, one path a line; the list only
# shrinks, and it stays exact: a listed file that no longer reaches a slot (or is gone) fails too.
#   --root DIR   checks the tree at DIR (its files found with grep, its list at
#                DIR/scripts/records-pending.txt) instead of this repository's tracked files.
#   --self-test  plants trees that must fail (and one that must pass) and checks each.
set -euo pipefail
cd "$(dirname "$0")/.."
self=$PWD/scripts/check-records.sh

pattern='\bparam\[|\btext1\b|\btext2\b|\borigId\b|SetParam64|GetParam64'
# The whole command by position (records::CommandSlots) is for code that handles any command
# alike: logic/core's own plumbing and its tests, and the headless driver's printed lines.
generic_pattern='\bCommandSlots\b'
generic_home() {
    case "$1" in
    logic/core/* | tools/qelcli/* | tools/tests/driverline.h) return 0 ;;
    esac
    return 1
}

# The files of the tree that reach a slot, one path a line, sorted.
slot_files() {
    local root=$1
    if [ -n "$root" ]; then
        (cd "$root" && grep -rlE --include='*.cpp' --include='*.cc' --include='*.h' --include='*.hpp' \
            --include='*.inc' "$pattern" . | sed 's|^\./||' | sort -u)
    else
        git grep -lE "$pattern" -- '*.cpp' '*.cc' '*.h' '*.hpp' '*.inc' | sort -u
    fi
}

# The files outside the records that name the generic record, one path a line.
generic_files() {
    local root=$1
    if [ -n "$root" ]; then
        (cd "$root" && grep -rlE --include='*.cpp' --include='*.cc' --include='*.h' --include='*.hpp' \
            --include='*.inc' "$generic_pattern" . | sed 's|^\./||' | grep -v '^logic/core/records/' | sort -u) || true
    else
        git grep -lE "$generic_pattern" -- '*.cpp' '*.cc' '*.h' '*.hpp' '*.inc' ':!logic/core/records/*' | sort -u || true
    fi
}

check_tree() {
    local root=$1 list
    list=${root:-.}/scripts/records-pending.txt
    local failures=0
    local pending=()
    if [ -f "$list" ]; then
        mapfile -t pending < <(grep -vE '^[[:space:]]*(#|$)' "$list")
    fi
    local dups
    dups=$(printf '%s\n' "${pending[@]}" | sort | uniq -d)
    if [ -n "$dups" ]; then
        echo "check-records: listed twice in scripts/records-pending.txt: $dups" >&2
        failures=$((failures + 1))
    fi
    declare -A listed=()
    local path
    for path in "${pending[@]}"; do
        listed[$path]=1
    done
    declare -A found=()
    while IFS= read -r path; do
        [ -n "$path" ] || continue
        found[$path]=1
        case "$path" in
        logic/core/logicmessage.h | logic/core/records/*) continue ;;
        esac
        if [ -z "${listed[$path]:-}" ]; then
            echo "check-records: $path reaches a LOGIC_COMMAND slot by position; use a record of logic/core/records/" >&2
            failures=$((failures + 1))
        fi
    done < <(slot_files "$root")
    while IFS= read -r path; do
        [ -n "$path" ] || continue
        if ! generic_home "$path"; then
            echo "check-records: $path reads a command by position (CommandSlots); use the record of its code" >&2
            failures=$((failures + 1))
        fi
    done < <(generic_files "$root")
    for path in "${pending[@]}"; do
        if [ -z "${found[$path]:-}" ]; then
            echo "check-records: $path is listed in scripts/records-pending.txt but reaches no slot; take it off the list" >&2
            failures=$((failures + 1))
        fi
    done
    return $((failures > 0))
}

if [ "${1:-}" = "--self-test" ]; then
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    plant() {
        rm -rf "${tree:?}"/*
        mkdir -p "$tree/scripts" "$tree/logic/core/records" "$tree/client/alarm"
        printf '    cmd.param[3] = value;\n' >"$tree/logic/core/records/planted.h"
        printf '    const auto alarm = records::DeviceAlarm::Read(cmd);\n' >"$tree/client/alarm/clean.cpp"
        printf '%s\n' "$@" >"$tree/scripts/records-pending.txt"
    }
    expect() {
        local want=$1 what=$2
        if bash "$self" --root "$tree" >/dev/null 2>&1; then got=pass; else got=fail; fi
        if [ "$got" != "$want" ]; then
            echo "check-records self-test: $what should $want" >&2
            exit 1
        fi
    }
    plant '# none'
    expect pass 'a slot inside the records'
    plant '# none'
    printf '    cmd.param[3] = 1;\n' >"$tree/client/alarm/planted.cpp"
    expect fail 'param[3] in a client file'
    plant 'client/alarm/planted.cpp'
    printf '    cmd.param[3] = 1;\n' >"$tree/client/alarm/planted.cpp"
    expect pass 'param[3] in a pending file'
    plant 'client/alarm/clean.cpp'
    expect fail 'a pending file that reaches no slot'
    plant 'client/alarm/gone.cpp'
    expect fail 'a pending file that is gone'
    for text in 'SetParam64(cmd, 4, value);' 'x = GetParam64(cmd, 4);' 'copy(cmd.text1);' 'copy(cmd.text2);' \
        'cmd.origId = 1;'; do
        plant '# none'
        printf '%s\n' "$text" >"$tree/client/alarm/planted.h"
        expect fail "'$text' in a client header"
    done
    plant '# none'
    printf '    const auto slots = records::CommandSlots::Read(cmd);\n' >"$tree/client/alarm/planted.cpp"
    expect fail 'the generic record in a client file'
    plant '# none'
    mkdir -p "$tree/tools/qelcli"
    printf '    const auto slots = records::CommandSlots::Read(cmd);\n' >"$tree/tools/qelcli/planted.cpp"
    expect pass 'the generic record in the headless driver'
    echo "check-records: self-test ok"
    exit 0
fi

root=
if [ "${1:-}" = "--root" ]; then
    root=$(cd "$2" && pwd)
fi
if ! check_tree "$root"; then
    echo "check-records: slots reached by position outside the records (see above)" >&2
    exit 1
fi
echo "check-records: ok"
