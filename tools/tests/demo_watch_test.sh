#!/usr/bin/env bash
# The demo's --seconds counts seconds by the clock: the watch of the client (scripts/demo-watch.sh)
# over a stand-in client, once with sleeps that take no time at all (a count of sleeps would end it
# at once) and once with none asked (it waits for the client's own end, sending nothing).
#   demo_watch_test.sh DEMO_WATCH_SH
set -uo pipefail

# shellcheck source=scripts/demo-watch.sh
source "$1"
client=""
signals=""
finish() {
    [[ -n $client ]] && kill -KILL "$client" 2>/dev/null
    wait 2>/dev/null
    rm -f "$signals"
}

fail() {
    echo "demo watch test: $*" >&2
    exit 1
}

now_us() {
    now=${EPOCHREALTIME/[.,]/}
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
signals=""
echo "demo watch test: passed"
