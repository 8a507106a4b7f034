#!/usr/bin/env bash
# Fails when a code is named a second time outside its one home; lists the places.
#   - The client's window messages and cross-window commands live in ui/toolkit/windowcodes.h: a
#     "WM_USER + n" or "WM_APP + n" (or its number written as 0x0400 + n, 0x8000 + n) anywhere else,
#     or a WM_ name defined anywhere else, fails. The window layer (platform/ui/) defines WM_USER
#     and tests its own message passing with numbers of its own, and is left out.
#   - The logic module's message codes live in logic/core/logiccodes.h: a constant (constexpr or
#     enum member) elsewhere whose value is one of its codes (100 and above) fails, unless its name
#     says it is another kind of number: a resource or control id (ID..._), a timer, or a control of
#     a dialog (kXxxCheck, kXxxCombo, ...). The device SDK stand-ins of platform/devsdk/ keep the
#     SDKs' own numbers.
#   - The right codes live in model/organization/rightcodes.h: a constant elsewhere whose name says
#     "right" and whose value is a right code fails.
#   - The logic module names every value it tells apart: a bare number as a case label in logic/
#     ("case 15:") fails outside its tests; the label names the value from its enum. So does,
#     outside the tests, a bare number compared (== or !=) with a name that says it holds a type or
#     a kind ("type == 277", "message->Kind() != 2") or listed in a table of types or kinds
#     ("kStickyTypes[] = {5, 8}") when an enum of the folder's headers named for types or kinds
#     ("enum IvsRuleType") gives that number a name: the name is used instead.
#   - A server message's kind is named (RUDMessage::kRequest, kResponse in protocol/rud/rudmessage.h):
#     a bare number compared with Kind() ("message->Kind() == 2") fails anywhere outside the tests.
# --self-test plants files that must fail (and one that must pass) and checks each.
set -euo pipefail
cd "$(dirname "$0")/.."

catalogue=ui/toolkit/windowcodes.h
logic_codes=logic/core/logiccodes.h
right_codes=model/organization/rightcodes.h

# The values of an enum's members "NAME = number," in a header, at least min, joined by "|".
enum_values() {
    local header=$1 min=$2
    grep -oE '^[[:space:]]+[A-Z][A-Za-z0-9_]* = [0-9]+,' "$header" | grep -oE '[0-9]+' |
        awk -v min="$min" '$1 >= min' | sort -un | paste -sd'|' -
}
logic_values=$(enum_values "$logic_codes" 100)
right_values=$(enum_values "$right_codes" 9000)

failures=0
fail() {
    echo "check-codes: $1" >&2
    failures=$((failures + 1))
}

# A name that says what other kind of number it is.
other_kind() {
    [[ $1 =~ ^(ID[A-Z]*_|TIMER_|[A-Z]+_TIMER_|kTimer) ]] || [[ $1 =~ ^k[A-Za-z0-9]*(Check|Combo|Edit|Button|List|Text|Timer)$ ]]
}

# The three searches; each prints "file:line:text" of the lines to look at. The tree is searched
# with git grep at once; the self-test searches a planted file under a path of its choosing.
message_pattern='\bWM_(USER|APP)[[:space:]]*\+|\b0x0*(400|8000)[[:space:]]*\+|\bWM_[A-Z0-9_]+[[:space:]]*=[^=]'
# Constants (a constexpr line, with every NAME = N on it) and enum members ("NAME = N,", or the
# last one without the comma); a plain assignment ends with ";" and is not looked at.
constant_pattern='constexpr[^=(]*[[:space:]][A-Za-z_][A-Za-z0-9_]*[[:space:]]*=|^[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=[[:space:]]*[0-9]+[[:space:]]*,?[[:space:]]*(//.*)?$'
case_pattern='(^|[^A-Za-z0-9_])case[[:space:]]+[-+(]*[[:space:]]*(0[xX][0-9A-Fa-f]+|[0-9]+)[uUlL]*[[:space:]]*[):.]'
kind_pattern='(^|[^A-Za-z0-9_])Kind\(\)[[:space:]]*[=!]=[[:space:]]*[-+(]*[[:space:]]*[0-9]|(^|[^A-Za-z0-9_.])[0-9]+[[:space:]]*[=!]=[[:space:]]*[A-Za-z_][A-Za-z0-9_.>()-]*(->|\.)Kind\(\)'
right_pattern="(constexpr[^=(]*[[:space:]]|^[[:space:]]*)[A-Za-z_]*[Rr]ight[A-Za-z0-9_]*[[:space:]]*=[[:space:]]*($right_values)\b"

# Reads "file:line:text" lines of one search and reports the ones against the rules.
check_messages() {
    local file line text
    while IFS=: read -r file line text; do
        case "$file" in
        "$catalogue" | platform/ui/*) continue ;;
        esac
        fail "$file:$line: a client window message outside $catalogue: ${text#"${text%%[![:space:]]*}"}"
    done
}
check_constants() {
    local file line text name value rest
    while IFS=: read -r file line text; do
        case "$file" in
        logic/core/* | platform/devsdk/*) continue ;;
        esac
        # Every "NAME = number" of the line, read by the shell itself (a process per line made
        # the check slow on a small machine).
        rest=$text
        while [[ $rest =~ ([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*=[[:space:]]*([0-9]+)([^0-9A-Za-z_]|$)(.*)$ ]]; do
            name=${BASH_REMATCH[1]}
            value=${BASH_REMATCH[2]}
            rest=${BASH_REMATCH[3]}${BASH_REMATCH[4]}
            [[ "|$logic_values|" == *"|$value|"* ]] || continue
            other_kind "$name" && continue
            fail "$file:$line: $name = $value names a logic code again (use $logic_codes)"
        done
    done
}
check_rights() {
    local file line text
    while IFS=: read -r file line text; do
        [ "$file" = "$right_codes" ] && continue
        fail "$file:$line: a right code named again (use $right_codes): ${text#"${text%%[![:space:]]*}"}"
    done
}

check_kinds() {
    local file line text
    while IFS=: read -r file line text; do
        case "$file" in
        *_test.cpp) continue ;;
        esac
        text=${text%%//*}
        grep -qE "$kind_pattern" <<<"$text" || continue
        fail "$file:$line: a message kind compared bare with Kind() (use RUDMessage::kRequest, kResponse): ${text#"${text%%[![:space:]]*}"}"
    done
}

check_cases() {
    local file line text
    while IFS=: read -r file line text; do
        case "$file" in
        logic/*_test.cpp) continue ;;
        logic/*) ;;
        *) continue ;;
        esac
        fail "$file:$line: a bare number as a case label in the logic module (name it from its enum): ${text#"${text%%[![:space:]]*}"}"
    done
}

# The values the type and kind enums of a folder's headers name ("enum XxxType", "enum XxxKind"),
# decimal, joined by "|", into type_values[folder]; read once per folder.
declare -A type_values=()
read_type_values() {
    local folder=$1
    if [ -z "${type_values[$folder]+set}" ]; then
        type_values[$folder]=$(awk '
            /(^|[^A-Za-z0-9_])enum( class)? [A-Za-z_]*(Type|Kind)([^A-Za-z0-9_]|$)/ { inside = 1 }
            inside {
                text = $0
                sub(/\/\/.*/, "", text)
                while (match(text, /=[ \t]*-?[0-9]+/)) {
                    value = substr(text, RSTART + 1, RLENGTH - 1)
                    gsub(/[ \t]/, "", value)
                    print value
                    text = substr(text, RSTART + RLENGTH)
                }
            }
            inside && /}/ { inside = 0 }' "$folder"/*.h 2>/dev/null | sort -un | paste -sd'|' -)
    fi
}

# Reads "file:line:text" lines of comparisons with a type or a kind and of tables of them; source
# is the file read (the same file, or a planted copy in the self-test).
type_compare_pattern='(type|Type|kind|Kind)(\(\))?[[:space:]]*[=!]=[[:space:]]*-?[0-9]+|(^|[^A-Za-z0-9_.])[0-9]+[[:space:]]*[=!]=[[:space:]]*[A-Za-z_][A-Za-z0-9_.>-]*(type|Type|kind|Kind)([^A-Za-z0-9_(]|\(\)|$)'
type_table_pattern='[A-Za-z0-9_](Types|Kinds)[[:space:]]*\[[^]]*\][[:space:]]*=[[:space:]]*\{'
check_type_codes() {
    local kind=$1 source=${2:-} file line text values number body
    while IFS=: read -r file line text; do
        case "$file" in
        logic/*_test.cpp) continue ;;
        logic/*) ;;
        *) continue ;;
        esac
        read_type_values "${file%/*}"
        values=${type_values[${file%/*}]}
        [ -z "$values" ] && continue
        text=${text%%//*}
        if [ "$kind" = compare ]; then
            body=$(grep -oE "$type_compare_pattern" <<<"$text" || true)
        else
            # The table up to its closing brace, from its opening one.
            body=$(awk -v n="$line" 'NR >= n { sub(/\/\/.*/, ""); print; if (/}/) exit }' "${source:-$file}")
            body=${body#*\{}
        fi
        # Each bare number of the body: not inside a name, nor after a point.
        body=" $body "
        while [[ $body =~ [^A-Za-z0-9_.](-?[0-9]+)([^A-Za-z0-9_.].*)$ ]]; do
            number=${BASH_REMATCH[1]}
            body=${BASH_REMATCH[2]}
            [[ "|$values|" == *"|$number|"* ]] || continue
            if [ "$kind" = compare ]; then
                fail "$file:$line: $number compared bare where an enum of ${file%/*} names it: ${text#"${text%%[![:space:]]*}"}"
            else
                fail "$file:$line: $number listed bare where an enum of ${file%/*} names it: ${text#"${text%%[![:space:]]*}"}"
            fi
        done
    done
}

# One file (a planted one in the self-test) as if it were at path.
check_file() {
    local path=$1 source=$2
    check_messages < <(grep -nE "$message_pattern" "$source" | sed "s|^|$path:|" || true)
    check_constants < <(grep -nE "$constant_pattern" "$source" | grep -E "=[[:space:]]*($logic_values)\b" | sed "s|^|$path:|" || true)
    check_rights < <(grep -nE "$right_pattern" "$source" | sed "s|^|$path:|" || true)
    check_cases < <(grep -nE "$case_pattern" "$source" | sed "s|^|$path:|" || true)
    check_kinds < <(grep -nE "$kind_pattern" "$source" | sed "s|^|$path:|" || true)
    check_type_codes compare < <(grep -nE "$type_compare_pattern" "$source" | sed "s|^|$path:|" || true)
    check_type_codes table "$source" < <(grep -nE "$type_table_pattern" "$source" | sed "s|^|$path:|" || true)
}

if [ "${1:-}" = "--self-test" ]; then
    plant=$(mktemp)
    trap 'rm -f "$plant"' EXIT
    expect() {
        local want=$1 path=$2 text=$3
        printf '%s\n' "$text" >"$plant"
        failures=0
        check_file "$path" "$plant" 2>/dev/null
        if { [ "$want" = fail ] && [ $failures -eq 0 ]; } || { [ "$want" = pass ] && [ $failures -ne 0 ]; }; then
            echo "check-codes self-test: $path with '$text' should $want" >&2
            exit 1
        fi
    }
    expect fail client/devtree/planted.h 'inline constexpr UINT WM_PLANTED = WM_USER + 300;'
    expect fail client/video/planted.cpp '    PostMessage(WM_USER + 300, 0, 0);'
    expect fail ui/toolkit/planted.h 'static constexpr UINT kPlanted = WM_APP+1;'
    expect fail client/tvwall/planted.h '    WM_PLANTED = 1234,'
    expect fail client/emap/planted.h 'inline constexpr UINT kPlanted = 0x0400 + 201;'
    expect fail client/alarm/planted.h '    static constexpr int32_t kDeviceAlarm = 2002;'
    expect fail client/playback/planted.h '    kDownloadStartCode = 1203,'
    expect fail tools/planted.cpp 'constexpr int kPlanted = 1602;'
    expect fail ui/toolkit/planted.h '    kRightPtz = 9004,'
    expect fail client/playback/planted.h 'constexpr int32_t kDownloadRight = 9021;'
    expect fail logic/dms/planted.cpp '        case 15:'
    expect fail logic/cms/planted.cpp '    case 0x10: return LR_OK;'
    expect fail logic/proxy/planted.cpp "    switch (d) { case 1: return 'U'; }"
    expect fail logic/core/planted.h '        case (3):'
    expect pass logic/dms/planted.cpp '        case kPtzZoomIn:'
    expect pass logic/proxy/planted.cpp "        case 'U':"
    expect pass logic/dms/planted_test.cpp '        case 3:'
    expect pass client/ptz/planted.cpp '        case 15:'
    expect pass logic/cms/planted.cpp '    // showcase 15: a comment'
    expect pass client/video/planted.cpp '    PostMessage(WM_VIDEO_SET_LAYOUT, 4, 0);'
    expect pass client/login/planted.h 'inline constexpr UINT IDC_LOGIN_SERVER = 2303;'
    expect pass client/mainwnd/planted.h '    TIMER_ALARM_SCHEME = 1002,'
    expect pass client/playback/planted.cpp '    now_ = 1203;'
    expect pass client/alarm/planted.h '    static constexpr int32_t kDeviceAlarm = LOT_Ui_DeviceAlarm;'
    expect pass logic/core/planted.h '    LOT_Planted = 1602,'
    expect pass platform/ui/planted_test.cpp 'constexpr UINT WM_TEST = WM_USER + 100;'
    # Codes of a type or a kind compared or listed bare where the folder's enum names them.
    expect fail logic/ivs/planted.cpp '    return type == 5 || type == 277;'
    expect fail logic/ivs/planted.cpp '    if (event.type != 287)'
    expect fail logic/ivs/planted.cpp '    return 278 == alarm->ruleType;'
    expect fail logic/ivs/planted.cpp 'constexpr int32_t kPlantedTypes[] = {IVS_RULE_LEFT, 19, 277};'
    expect fail logic/talk/planted.cpp '    const bool g711 = codecType == 101;'
    expect fail logic/device/planted.cpp $'    static constexpr int32_t kPlantedKinds[3] = {\n        RECORD_QUERY_ALL,\n        4};'
    expect pass logic/ivs/planted.cpp '    return type == IVS_RULE_LEFT || type == IVS_RULE_TAKEN_AWAY;'
    expect pass logic/ivs/planted.cpp 'constexpr int32_t kRefusedTypes[] = {15, 16, 25};'
    expect pass logic/ivs/planted.cpp '    if (count == 277)'
    expect pass logic/ivs/planted_test.cpp '    EXPECT_TRUE(type == 277);'
    expect pass logic/cms/planted.cpp '    if (request->type == 3)'
    expect pass client/infocentre/planted.cpp '    return type == 277;'
    expect pass logic/ivs/planted.cpp '    // a type == 277 comment'
    # A message kind compared bare with Kind(), in and outside the logic module.
    expect fail logic/cms/planted.cpp '    if (message->Kind() == 2) {'
    expect fail logic/dms/planted.cpp '    if (message != nullptr && message->Kind() != 1)'
    expect fail tools/simplatform/planted.cpp '    if (2 == request->Kind())'
    expect fail protocol/rud/planted.h '    bool Answer() { return Kind() == 2; }'
    expect pass logic/cms/planted.cpp '    if (message->Kind() == RUDMessage::kResponse) {'
    expect pass protocol/rud/planted_test.cpp '    EXPECT_TRUE(m->Kind() == 1);'
    expect pass client/alarmcfg/planted.cpp '    if (page.SourceKind() == 3)'
    expect pass logic/cms/planted.cpp '    // message->Kind() == 2 in a comment'
    echo "check-codes: self-test ok"
    exit 0
fi

files=('*.cpp' '*.cc' '*.h' '*.hpp' '*.inc')
check_messages < <(git grep -nE "$message_pattern" -- "${files[@]}" || true)
check_constants < <(git grep -nE "$constant_pattern" -- "${files[@]}" | grep -E "=[[:space:]]*($logic_values)\b" || true)
check_rights < <(git grep -nE "$right_pattern" -- "${files[@]}" || true)
check_cases < <(git grep -nE "$case_pattern" -- 'logic/*.cpp' 'logic/*.h' || true)
check_kinds < <(git grep -nE "$kind_pattern" -- "${files[@]}" || true)
check_type_codes compare < <(git grep -nE "$type_compare_pattern" -- 'logic/*.cpp' 'logic/*.h' || true)
check_type_codes table < <(git grep -nE "$type_table_pattern" -- 'logic/*.cpp' 'logic/*.h' || true)

if [ $failures -gt 0 ]; then
    echo "check-codes: $failures code(s) named outside their home" >&2
    exit 1
fi
echo "check-codes: ok"
