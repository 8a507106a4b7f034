#!/usr/bin/env bash
# Runs the demo's filter of the simulated platform's lines (the sed program that scripts/demo.sh
# puts on its terminal) over what a real platform prints while qel-cli starts a decoder task and
# sends a matrix control, and checks what the terminal would show: each matrix request once with
# its decoder and cameras, never the platform's routine "seq=N length=N" line of it.
#   demo_lines_test.sh DEMO_SH BUILD_DIR
set -uo pipefail

demo=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qel-demo-lines.XXXXXX")
sim=""
finish() {
    if [[ -n $sim ]]; then
        kill -TERM "$sim" 2>/dev/null
        wait "$sim" 2>/dev/null
    fi
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "demo lines test: $*" >&2
    echo "---- the platform printed:" >&2
    cat "$work/sim.log" >&2
    echo "---- the terminal shows:" >&2
    cat "$work/shown.txt" >&2 2>/dev/null
    exit 1
}

# The sed program: the quoted text after "sed -un '" up to the closing quote.
awk '/sed -un \047/ { on = 1; sub(/.*sed -un \047/, "") }
     on { end = index($0, "\047"); if (end > 0) { print substr($0, 1, end - 1); exit } print }' "$demo" >"$work/filter.sed"
[[ -s $work/filter.sed ]] || { echo "demo lines test: no \"sed -un '...'\" filter in $demo" >&2; exit 1; }

QEL_SIM_PASSWORD=demo-lines "$build/tools/simplatform/qel-simplatform" --port 0 --no-devices --decoders 1 \
    >"$work/sim.log" 2>&1 &
sim=$!
port=""
for _ in $(seq 600); do
    port=$(sed -n 's/.*CMS listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.log" | head -n1)
    [[ -n $port ]] && break
    sleep 0.1
done
[[ -n $port ]] || fail "the platform did not start"

# A decoder task (cuStartMatrix) and a matrix control (cuControlMatrix, request 1616 type 1).
printf 'demo-lines\nmatrix dec1_1 1 ch1_1_1\nask 1616 1\nquit\n' |
    timeout 120 "$build/tools/qelcli/qel-cli" --host 127.0.0.1 --port "$port" --user admin --commands \
        >"$work/cli.log" 2>&1
for _ in $(seq 100); do
    grep -q 'recv cuControlMatrix' "$work/sim.log" && break
    sleep 0.1
done
sed -n -f "$work/filter.sed" "$work/sim.log" >"$work/shown.txt"

for op in cuStartMatrix cuControlMatrix; do
    grep -q "^sim-cms: recv $op decoder=" "$work/shown.txt" || fail "no line of $op with its decoder"
    grep -q "^sim-cms: recv $op seq=" "$work/shown.txt" && fail "the routine line of $op reaches the terminal"
done
echo "demo lines test: passed"
