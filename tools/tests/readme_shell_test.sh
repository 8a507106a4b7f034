#!/usr/bin/env bash
# Runs the shell block of the README's "From a shell" section as a reader would paste it, against
# the programs of a build tree, and checks what it prints: the simulated platform listening, the
# engine's decoded pictures (qel-cli's fps line), the clip made, and the clip played into both
# windows with every picture decoded and none dropped.
#   readme_shell_test.sh README BUILD_DIR
# The block's build-release/ becomes BUILD_DIR/, its CMS port a free one (so that it runs beside a
# demo on the block's own port, and beside another run of this test) and its /tmp/ a folder of
# its own. When the block does not wait for the platform's listening line itself, it is made to
# wait (bounded) after the line that starts the platform in the background: a busy machine, or a
# tree built with sanitizers, can take longer to start the platform than the driver takes to
# connect. Every wait is bounded; whatever the block started is ended at the end.
set -uo pipefail

readme=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qel-readme-shell.XXXXXX")
out=$work/out.txt
group=""
finish() {
    if [[ -n $group ]]; then
        kill -TERM -- "-$group" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 -- "-$group" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$group" 2>/dev/null
    fi
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "readme shell test: $*" >&2
    echo "---- what the block printed:" >&2
    cat "$out" >&2
    exit 1
}

# The block: the lines between the first two fences after the section's title.
block=$(awk '/^## From a shell/ { in_section = 1; next }
             in_section && /^## / { exit }
             in_section && /^```/ { fences++; if (fences == 2) exit; next }
             in_section && fences == 1 { print }' "$readme")
[[ -n $block ]] || { echo "readme shell test: no shell block under \"## From a shell\" in $readme" >&2; exit 1; }
block_port=$(grep -o -- '--port [0-9]*' <<<"$block" | head -1 | cut -d' ' -f2)
[[ -n $block_port ]] || { echo "readme shell test: the block names no --port" >&2; exit 1; }

# A free TCP port whose neighbours the platform also takes (UDP port + 1, TCP port + 2) are free.
port=$(python3 - <<'EOF'
import socket
for _ in range(200):
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    if port + 2 > 65535:
        continue
    taken = []
    try:
        for kind, p in ((socket.SOCK_STREAM, port), (socket.SOCK_DGRAM, port + 1), (socket.SOCK_STREAM, port + 2)):
            s = socket.socket(socket.AF_INET, kind)
            taken.append(s)
            s.bind(("127.0.0.1", p))
    except OSError:
        continue
    finally:
        for s in taken:
            s.close()
    print(port)
    break
EOF
)
[[ -n $port ]] || { echo "readme shell test: no free port" >&2; exit 1; }

script=$(sed -e "s#build-release/#$build/#g" -e "s#--port $block_port\\b#--port $port#g" -e "s#/tmp/#$work/#g" <<<"$block")
if ! grep -q 'CMS listening' <<<"$block"; then
    wait_line="for _ in \$(seq 600); do grep -q 'CMS listening on 127.0.0.1:$port' '$out' && break; sleep 0.1; done"
    script=$(sed -e "/& sim=\\\$!\$/a $wait_line" <<<"$script")
fi
printf '%s\n' "$script" >"$work/block.sh"
echo "readme shell test: the block as run:"
cat "$work/block.sh"

# The block runs in a process group of its own, at most 5 minutes.
setsid bash -o pipefail "$work/block.sh" >"$out" 2>&1 </dev/null &
group=$!
status=""
for _ in $(seq 3000); do
    if ! kill -0 "$group" 2>/dev/null; then
        wait "$group"
        status=$?
        break
    fi
    sleep 0.1
done
[[ -n $status ]] || fail "the block did not end within 5 minutes"
grep -v -e '^sim-' -e 'recv ' "$out"
[[ $status -eq 0 ]] || fail "the block ended with status $status"

has() { grep -q -- "$1" "$out" || fail "no line \"$1\""; }
# The platform's lines go to the block's output or to a log file of the block's.
grep -qs "qel-simplatform: CMS listening on 127.0.0.1:$port" "$out" "$work"/*.log ||
    fail "no line \"qel-simplatform: CMS listening on 127.0.0.1:$port\""
# The engine decoded the camera's pictures into window 1: a rate above zero.
grep -Eq '^qel-cli: fps 1:([1-9][0-9]*\.[0-9]|0\.[1-9])' "$out" || fail "no fps line with pictures in window 1"
has "qel-play: clip $work/cam.qsf: 50 pictures 704x576 at 25 fps"
has "qel-play: play 0"
has "qel-play: port decoded 50 pictures, dropped 0"
has "qel-play: snapshot $work/snap/cam.jpg 0"
[[ -s $work/snap/cam.jpg ]] || fail "no snapshot file"
# A frame tick that comes late skips its picture (the player keeps pace), so on a busy machine a
# window can show fewer than the port decoded; each window shows the clip's pictures at its size.
for window in 1 2; do
    grep -Eq "^qel-play: window $window showed [1-9][0-9]* pictures 704x576 plain\$" "$out" ||
        fail "window $window showed no picture of the clip"
done
grep -q '^qel-play: window 3 ' "$out" && fail "a third window"
# The engine's debug lines (its connection check's routine steps) go to a log file, not here.
grep -q 'CCMSCommMdl::' "$out" && fail "a debug line of the engine"
# The libraries' own warnings are not the reader's to see (a decoder's "[h264 @ 0x...]" line).
grep -Eq '^\[[A-Za-z0-9_]+ @ 0x[0-9a-f]+\]' "$out" && fail "a library's warning line"
echo "readme shell test: passed"
