#!/usr/bin/env bash
# The demo's --seconds counts seconds by the clock: the watch of the client (scripts/demo-watch.sh)
# over a stand-in client, once with sleeps that take no time at all (a count of sleeps would end it
# at once) and once with none asked (it waits for the client's own end, sending nothing). A client
# that starts itself again (as the language choice's restart does) is followed: the watch ends with
# the new client, which its seconds close as well.
#   demo_watch_test.sh DEMO_WATCH_SH
set -uo pipefail

# shellcheck source=scripts/demo-watch.sh
source "$1"
client=""
signals=""
output=""
again=""
finish() {
    [[ -n $client ]] && kill -KILL "$client" 2>/dev/null
    [[ -n $again ]] && kill -KILL "$again" 2>/dev/null
    wait 2>/dev/null
    rm -f "$signals" "$output"
}

fail() {
    echo "demo watch test: $*" >&2
    exit 1
}

now_us() {
    now=${EPOCHREALTIME/[.,]/}
}

# Whether PID runs (a process ended but not reaped by its new parent has ended).
running() {
    local stat
    kill -0 "$1" 2>/dev/null && read -r stat <"/proc/$1/stat" 2>/dev/null && stat=${stat##*) } && [[ ${stat%% *} != Z ]]
}

# Sleeps that return at once: only the clock can tell when the seconds have passed.
sleep() { :; }

# A stand-in client that says when it is ready and which signal ended it.
start_client() {
    bash -c 'trap "echo TERM >&3; exit 0" TERM; echo ready >&3; while :; do command sleep 0.05; done' 3>"$1" &
    client=$!
    local i
    for ((i = 0; i < 600; i++)); do
        grep -q ready "$1" && return 0
        command sleep 0.1
    done
    fail "the stand-in client did not start"
}
signals=$(mktemp)
trap finish EXIT

for seconds in 1 2; do
    : >"$signals"
    start_client "$signals"
    now_us
    start=$now
    demo_watch "$client" "$seconds"
    now_us
    elapsed=$((now - start))
    kill -0 "$client" 2>/dev/null && fail "--seconds $seconds: the watch returned while the client runs"
    [[ $(grep -c TERM "$signals") == 1 ]] || fail "--seconds $seconds: the client was not sent SIGTERM once"
    ((elapsed >= seconds * 1000000)) ||
        fail "--seconds $seconds: the client was closed after ${elapsed} us, before its seconds had passed"
    client=""
done

# No --seconds: the watch returns when the client ends by itself.
bash -c 'command sleep 1' &
client=$!
demo_watch "$client" 0
kill -0 "$client" 2>/dev/null && fail "no --seconds: the watch returned while the client runs"
client=""

# A stand-in client that starts itself again: a new stand-in that says which signal ended it (not
# this shell's child: the one that started it ends), its pid in the client's words on the output,
# then the first one ends. The new one runs for the rounds of 50 ms given, or until SIGTERM.
start_restarting_client() {
    bash -c '
        bash -c "trap \"echo TERM >&3; exit 0\" TERM; echo ready >&3
                 for ((i = 0; i < $2; i++)); do command sleep 0.05; done" 3>>"$1" &
        echo "QelClient: started again (pid $!)"
        echo "QelClient: exit 0"
        command sleep 0.3' restart "$1" "$3" >>"$2" 2>&1 &
    client=$!
    local i
    for ((i = 0; i < 600; i++)); do
        again=$(sed -n 's/^QelClient: started again (pid \([0-9]*\))$/\1/p' "$2")
        [[ -n $again ]] && grep -q ready "$1" && return 0
        command sleep 0.1
    done
    fail "the restarting stand-in client did not start again"
}
output=$(mktemp)
said=$(mktemp)
for seconds in 0 2; do
    : >"$signals"
    : >"$output"
    # Without --seconds a second of its own; with them until closed (at most a minute).
    start_restarting_client "$signals" "$output" $((seconds > 0 ? 1200 : 20))
    first=$client
    demo_watch "$client" "$seconds" "$output" >"$said"
    running "$first" && fail "--seconds $seconds: the watch returned while the first client runs"
    running "$again" && fail "--seconds $seconds: the watch returned while the client started again runs"
    [[ ${demo_watched:-} == "$again" ]] || fail "--seconds $seconds: the watch ended with pid ${demo_watched:-}, not $again"
    grep -qxF "demo: QelClient started itself again (pid $again); the demo goes on with it" "$said" ||
        fail "--seconds $seconds: the watch did not say it goes on with the new client: $(cat "$said")"
    if ((seconds > 0)); then
        [[ $(grep -c TERM "$signals") == 1 ]] || fail "--seconds $seconds: the new client was not sent SIGTERM once"
    else
        [[ $(grep -c TERM "$signals") == 0 ]] || fail "no --seconds: the new client was sent SIGTERM"
    fi
    client=""
    again=""
done
rm -f "$said"
signals=""
echo "demo watch test: passed"
