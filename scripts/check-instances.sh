#!/usr/bin/env bash
# Fails when a singleton is reached by GetInstance(), or the program's state by ProgramState() (or
# ReleaseProgramState()), in client/ outside their homes; lists the places.
# The client's singletons and its state (client/shell/clientstate.h) are made in client/app/ and
# client/shell/; every other file of client/ (its tests too) is handed the client context
# (client/shell/clientcontext.h), or what it needs through its services, and reaches nothing by
# GetInstance() or ProgramState(): neither a client singleton, nor the program's state, nor one of
# the floors below (the decode-channel table, the device visitors, the logger). The files that
# still reach one are listed in scripts/instance-reaches.txt, one "path count" a line: a file may
# reach at most its count, and no more than it does (a count only ever goes down; a file that no
# longer reaches any leaves the list). A singleton's own definition ("CX* CX::GetInstance()"), its
# declaration ("static CX* GetInstance();"), the state's ("ClientState& ProgramState();") and a
# comment are no reach.
#   --self-test  plants files and lists that must fail (and some that must pass) and checks each.
#   --write      rewrites the list from the tree (only to lower counts: review the difference).
set -euo pipefail
cd "$(dirname "$0")/.."

allow_list=scripts/instance-reaches.txt

# Any GetInstance() call, qualified by its class (a template's T:: too) or not, and any call of
# ProgramState() or ReleaseProgramState().
reach_pattern='(^|[^A-Za-z0-9_])(([A-Za-z_][A-Za-z0-9_]*::)?GetInstance|(Release)?ProgramState)[[:space:]]*\('
definition_pattern='^[A-Za-z_][A-Za-z0-9_:]*[[:space:]]*\*[[:space:]]*([A-Za-z_][A-Za-z0-9_]*)::GetInstance\(\)|^(ClientState&|void)[[:space:]]+(Release)?ProgramState\(\)[[:space:]]*$'
declaration_pattern='^[[:space:]]*static[[:space:]].*GetInstance\(\)[[:space:]]*;|^(ClientState&|void)[[:space:]]+(Release)?ProgramState\(\)[[:space:]]*;'

failures=0
fail() {
    echo "check-instances: $1" >&2
    failures=$((failures + 1))
}

# True when a file of this path may reach the singletons freely (the check looks at client/ only).
home() {
    case "$1" in
    client/app/* | client/shell/*) return 0 ;;
    client/*) return 1 ;;
    esac
    return 0
}

# Reads "path:line:text" lines (the reaches found) and prints "path count" for the files outside
# the homes, sorted by path.
count_reaches() {
    local path line text
    while IFS=: read -r path line text; do
        home "$path" && continue
        text=${text%%//*}
        [[ $text =~ $reach_pattern ]] || continue
        [[ $text =~ $definition_pattern ]] && continue
        [[ $text =~ $declaration_pattern ]] && continue
        echo "$path"
    done | sort | uniq -c | awk '{print $2, $1}'
}

# Compares the counted reaches ("path count" lines, file 1) with the allow-list (file 2).
compare() {
    local counted=$1 allowed=$2 path count limit
    declare -A limits=()
    while read -r path limit; do
        [ -z "$path" ] && continue
        [[ $path == \#* ]] && continue
        limits[$path]=$limit
    done <"$allowed"
    declare -A seen=()
    while read -r path count; do
        [ -z "$path" ] && continue
        seen[$path]=1
        limit=${limits[$path]:-0}
        if [ "$count" -gt "$limit" ]; then
            fail "$path reaches a singleton or the program's state $count time(s), $limit allowed: take it from the client context or the services it is handed"
        elif [ "$count" -lt "$limit" ]; then
            fail "$path reaches a singleton or the program's state $count time(s) now: lower its count in $allowed to $count"
        fi
    done <"$counted"
    for path in "${!limits[@]}"; do
        [ -n "${seen[$path]:-}" ] && continue
        fail "$path reaches no singleton nor the program's state: take its stale entry out of $allowed"
    done
}

tree_reaches() {
    git grep -nE "GetInstance|ProgramState" -- 'client/*.cpp' 'client/*.h' | count_reaches
}

if [ "${1:-}" = "--self-test" ]; then
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    # want, the planted lines (path:line:text), the allow-list's lines.
    expect() {
        local want=$1 found=$2 allowed=$3
        printf '%b' "$found" | count_reaches >"$dir/counted"
        printf '%b' "$allowed" >"$dir/allowed"
        failures=0
        compare "$dir/counted" "$dir/allowed" 2>/dev/null
        if { [ "$want" = fail ] && [ $failures -eq 0 ]; } || { [ "$want" = pass ] && [ $failures -ne 0 ]; }; then
            echo "check-instances self-test: '$found' with list '$allowed' should $want" >&2
            exit 1
        fi
    }
    planted='client/video/planted.cpp:12:    const int type = CClientConfig::GetInstance()->StreamType();\n'
    expect fail "$planted" ''
    expect fail "$planted$planted" 'client/video/planted.cpp 1\n'
    expect pass "$planted" 'client/video/planted.cpp 1\n'
    expect fail "$planted" 'client/video/planted.cpp 2\n'
    expect fail '' 'client/video/planted.cpp 1\n'
    expect fail "$planted" 'client/video/planted.cpp 1\nclient/tvwall/gone.cpp 3\n'
    expect fail 'client/tvwall/planted.h:4:    CInitLanguage::GetInstance()->TranslateDialog(this);\n' ''
    expect fail 'client/video/planted.h:9:    return T::GetInstance();\n' ''
    expect pass 'client/app/planted.cpp:7:    CClientConfig* config = CClientConfig::GetInstance();\n' ''
    expect pass 'client/shell/planted.cpp:7:    return CInitLanguage::GetInstance()->Translate(text);\n' ''
    expect pass 'client/talk/planted.cpp:20:CTalkHandler* CTalkHandler::GetInstance()\n' ''
    expect fail 'client/video/planted.cpp:9:    CDecodeChannelTable::GetInstance()->Clear();\n' ''
    expect fail 'client/playback/planted_test.cpp:30:    ASSERT_EQ(CDecodeChannelTable::GetInstance()->CreateChannels(4), 1);\n' ''
    expect fail 'client/devtree/planted.cpp:5:    auto* visitors = logic::CDeviceVisitorManager::GetInstance();\n' ''
    expect fail 'client/tvwall/planted.cpp:40:    return GetInstance()->Handle(code);\n' ''
    expect fail 'client/ptz/planted.cpp:8:    CPtzHelper::GetInstance ()->Stop();\n' ''
    expect pass 'client/tvwall/planted.h:23:    // The program'"'"'s is GetInstance(); a test makes its own.\n' ''
    expect pass 'client/tvwall/planted.h:22:    static CMatrixHandler* GetInstance();\n' ''
    expect pass 'client/app/planted.cpp:9:    CDecodeChannelTable::GetInstance()->CreateChannels(16);\n' ''
    expect pass 'logic/playback/planted.cpp:9:    CDecodeChannelTable::GetInstance()->Clear();\n' ''
    # The program's state is a process-wide door too.
    expect fail 'client/video/planted.cpp:30:    const int stream = ProgramState().streamChoice.Choose(settings, store, id, true, 0);\n' ''
    expect fail 'client/video/planted_test.cpp:12:    ReleaseProgramState();\n' ''
    expect fail 'client/video/planted.h:8:    ClientState& state = ProgramState ();\n' ''
    expect pass 'client/app/planted.cpp:40:    CLogicMdl* logic = ProgramState().logicModules.GetCurrentLogicMdl();\n' ''
    expect pass 'client/shell/planted.cpp:13:ClientState& ProgramState()\n' ''
    expect pass 'client/video/planted.h:20:    // The state is the program'"'"'s (ProgramState()) only in client/app.\n' ''
    expect pass 'client/video/planted.h:21:    ClientState& state = context.State();\n' ''
    echo "check-instances: self-test ok"
    exit 0
fi

if [ "${1:-}" = "--write" ]; then
    {
        echo "# Files of client/ that still reach a singleton, with the number of reaches"
        echo "# (scripts/check-instances.sh); counts only ever go down."
        tree_reaches
    } >"$allow_list"
    echo "check-instances: wrote $allow_list"
    exit 0
fi

tree_reaches >"${TMPDIR:-/tmp}/check-instances.$$"
trap 'rm -f "${TMPDIR:-/tmp}/check-instances.$$"' EXIT
compare "${TMPDIR:-/tmp}/check-instances.$$" "$allow_list"
if [ $failures -gt 0 ]; then
    echo "check-instances: $failures file(s) against $allow_list" >&2
    exit 1
fi
echo "check-instances: ok ($(awk '$1 !~ /^#/ {s += $2} END {print s + 0}' "$allow_list") reaches listed)"
