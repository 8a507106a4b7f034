#!/usr/bin/env bash
# Fails when the files of one folder include each other in a circle; prints each circle's files.
# The folders looked at are each folder of client/ (client/shell, client/video, ...) and the map
# control's mapctrl/. A header and its source (x.h, x.cpp) are one file here; an edge is an
# include of a header of the same folder ("client/video/x.h", or "x.h" without a folder). Tests
# (*_test.cpp), screenshot programs (*screenshot_main.cpp) and test support (a file whose name
# says test or fixture, or that opens a "testing" namespace) are left out: they sit on top of the
# folder and nothing of the folder includes them.
#   --self-test  plants trees with and without a circle and checks that each is judged right.
set -euo pipefail
cd "$(dirname "$0")/.."

# Reads the tracked paths of the folders (one a line) on stdin, the files under root; prints
# one line per circle and exits 1 when there is one.
find_cycles() {
    python3 /dev/fd/3 "$1" 3<<'EOF'
import os
import re
import sys

root = sys.argv[1]
include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
testing = re.compile(r'^\s*namespace\s+[A-Za-z0-9_:]*\btesting\b')


def is_test_support(path, text):
    name = os.path.basename(path)
    if name.endswith("_test.cpp") or name.endswith("screenshot_main.cpp"):
        return True
    if re.search(r"test|fixture", name):
        return True
    return any(testing.match(line) for line in text.splitlines())


# folder -> {node -> set of nodes it includes}; a node is a path without its .h/.cpp.
graphs = {}
for path in sys.stdin.read().split():
    if not (path.endswith(".h") or path.endswith(".cpp")):
        continue
    folder, name = os.path.split(path)
    if not (folder.startswith("client/") or folder == "mapctrl" or folder.startswith("mapctrl/")):
        continue
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    if is_test_support(path, text):
        continue
    node = os.path.splitext(path)[0]
    edges = graphs.setdefault(folder, {}).setdefault(node, set())
    for line in text.splitlines():
        m = include.match(line)
        if not m:
            continue
        header = m.group(1)
        if "/" not in header:
            header = folder + "/" + header
        if os.path.dirname(header) != folder or not header.endswith(".h"):
            continue
        target = header[: -len(".h")]
        if target != node:
            edges.add(target)


def strongly_connected(graph):
    """Tarjan's components, iteratively (a long chain must not exhaust Python's stack)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in graph:
                    continue  # a header of the folder that is test support, or not tracked
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def one_circle(graph, members):
    """A shortest way round from the first member back to it, inside the component."""
    inside = set(members)
    start = members[0]
    previous = {start: None}
    frontier = [start]
    while frontier:
        following = []
        for node in frontier:
            for child in sorted(graph.get(node, ())):
                if child == start:
                    way = [node]
                    while previous[way[-1]] is not None:
                        way.append(previous[way[-1]])
                    return list(reversed(way)) + [start]
                if child in inside and child not in previous:
                    previous[child] = node
                    following.append(child)
        frontier = following
    return members


cycles = 0
for folder in sorted(graphs):
    for members in strongly_connected(graphs[folder]):
        cycles += 1
        way = " -> ".join(os.path.basename(n) for n in one_circle(graphs[folder], members))
        print(f"check-cycles: {folder}: {len(members)} files include each other: "
              + " ".join(os.path.basename(m) for m in members) + f" (e.g. {way})")
sys.exit(1 if cycles else 0)
EOF
}

if [ "${1:-}" = "--self-test" ]; then
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    failures=0
    # plant file text: writes a file of the planted tree.
    plant() {
        mkdir -p "$dir/$(dirname "$1")"
        printf '%b' "$2" >"$dir/$1"
    }
    # expect want: judges the planted tree, then empties it.
    expect() {
        local want=$1 got=pass
        (cd "$dir" && find . -type f | sed 's|^\./||' | sort) |
            find_cycles "$dir" >"$dir.out" 2>&1 || got=fail
        if [ "$want" != "$got" ]; then
            echo "check-cycles self-test: case $2 should $want, got $got:" >&2
            cat "$dir.out" >&2
            failures=$((failures + 1))
        fi
        rm -rf "${dir:?}"/* "$dir.out"
    }

    # A header and another's source include each other: one circle of two files.
    plant client/shell/a.h '#pragma once\n#include "client/shell/b.h"\n'
    plant client/shell/b.h '#pragma once\n'
    plant client/shell/b.cpp '#include "client/shell/b.h"\n#include "client/shell/a.h"\n'
    expect fail "two files"
    # Three files round, written without the folder.
    plant mapctrl/a.h '#include "b.h"\n'
    plant mapctrl/b.h '#include "c.h"\n'
    plant mapctrl/c.cpp '#include "a.h"\n'
    expect fail "three files without the folder"
    # A circle in a folder of a folder of client/.
    plant client/video/x/a.h '#include "client/video/x/b.h"\n'
    plant client/video/x/b.h '#include "client/video/x/a.h"\n'
    expect fail "nested folder"
    # The printout names the circle's files.
    plant client/app/alpha.cpp '#include "client/app/beta.h"\n'
    plant client/app/beta.cpp '#include "client/app/alpha.h"\n'
    plant client/app/alpha.h ''
    plant client/app/beta.h ''
    (cd "$dir" && find . -type f | sed 's|^\./||' | sort) | find_cycles "$dir" >"$dir.out" || true
    if ! grep -q 'client/app: 2 files include each other: alpha beta' "$dir.out"; then
        echo "check-cycles self-test: the printout does not name the files: $(cat "$dir.out")" >&2
        failures=$((failures + 1))
    fi
    rm -rf "${dir:?}"/* "$dir.out"

    # One way only, a file and its own header, and the same names in two folders: no circle.
    plant client/shell/a.h '#pragma once\n#include "client/shell/b.h"\n'
    plant client/shell/a.cpp '#include "client/shell/a.h"\n#include "client/shell/b.h"\n'
    plant client/shell/b.h '#pragma once\n#include "client/localdb/a.h"\n'
    plant client/localdb/a.h '#include "client/shell/a.h"\n'
    plant client/localdb/b.h ''
    expect pass "one way"
    # A test and test support include both ways; the folder's files do not.
    plant client/video/grid.h ''
    plant client/video/grid.cpp '#include "client/video/grid.h"\n'
    plant client/video/grid_test.cpp '#include "client/video/gridfixture.h"\n'
    plant client/video/gridfixture.h '#include "client/video/grid_test.h"\n#include "client/video/grid.h"\n'
    plant client/video/grid_test.h '#include "client/video/gridfixture.h"\n'
    plant client/video/recorder.h 'namespace qel::client::testing {\n#include "client/video/helper.h"\n'
    plant client/video/helper.h '#include "client/video/recorder.h"\n'
    expect pass "tests and test support"
    # Folders outside client/ and mapctrl/ are not looked at.
    plant logic/cms/a.h '#include "logic/cms/b.h"\n'
    plant logic/cms/b.h '#include "logic/cms/a.h"\n'
    expect pass "outside the folders"

    if [ $failures -gt 0 ]; then
        exit 1
    fi
    echo "check-cycles: self-test ok"
    exit 0
fi

if git ls-files client mapctrl | find_cycles .; then
    echo "check-cycles: ok"
else
    echo "check-cycles: include circles inside a folder (a circle means two files are one: give each its own state)" >&2
    exit 1
fi
