#!/usr/bin/env bash
# Fails when scripts/list-unused.sh finds more functions defined but named nowhere else than the
# ceiling of scripts/unused-ceiling.txt allows, and when it finds fewer: the ceiling only ever goes
# down, so a lower count is written into the file (a ratchet; the list itself says which they are).
#   --self-test  plants work trees and ceilings that must fail (and some that must pass) and checks
#                each.
set -euo pipefail
cd "$(dirname "$0")/.."

ceiling_file=scripts/unused-ceiling.txt

failures=0
fail() {
    echo "check-unused: $1" >&2
    failures=$((failures + 1))
}

# The ceiling: the file's first line that is not a comment.
read_ceiling() {
    grep -vE '^[[:space:]]*(#|$)' "$1" | head -n 1 | tr -d '[:space:]'
}

# Compares a count with the ceiling of a file.
compare() {
    local count=$1 file=$2 ceiling
    ceiling=$(read_ceiling "$file")
    if ! [[ $ceiling =~ ^[0-9]+$ ]]; then
        fail "$file holds no ceiling (a number on a line of its own)"
    elif [ "$count" -gt "$ceiling" ]; then
        fail "$count functions are defined but named nowhere else, $ceiling allowed: use or remove the new ones (scripts/list-unused.sh lists them)"
    elif [ "$count" -lt "$ceiling" ]; then
        fail "$count functions are defined but named nowhere else now: lower the ceiling in $file to $count"
    fi
}

if [ "${1:-}" = "--self-test" ]; then
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    git -C "$dir" init -q
    # want, the ceiling; the planted work tree is the one in $dir as it stands.
    expect() {
        local want=$1 ceiling=$2 count
        git -C "$dir" add -A
        count=$(bash scripts/list-unused.sh --count --in "$dir")
        printf '# planted\n%s\n' "$ceiling" >"$dir.ceiling"
        failures=0
        compare "$count" "$dir.ceiling" 2>/dev/null
        if { [ "$want" = fail ] && [ $failures -eq 0 ]; } || { [ "$want" = pass ] && [ $failures -ne 0 ]; }; then
            echo "check-unused self-test: $count unused with the ceiling '$ceiling' should $want" >&2
            rm -f "$dir.ceiling"
            exit 1
        fi
        rm -f "$dir.ceiling"
    }
    mkdir -p "$dir/logic/planted"
    printf '%s\n' '#pragma once' 'int PlantedUsed(int value);' >"$dir/logic/planted/planted.h"
    printf '%s\n' '#include "logic/planted/planted.h"' '' 'int PlantedUsed(int value)' '{' \
        '    return value + 1;' '}' '' 'int main()' '{' '    return PlantedUsed(1);' '}' >"$dir/logic/planted/planted.cpp"
    expect pass 0
    expect fail 1
    # A planted rise: a function nothing names.
    printf '%s\n' '' 'int PlantedUnused(int value)' '{' '    return value * 2;' '}' >>"$dir/logic/planted/planted.cpp"
    expect fail 0
    expect pass 1
    expect fail 2
    # Named in a comment or a string only: still unused.
    printf '%s\n' '// PlantedUnused is kept for later.' 'const char* kPlanted = "PlantedUnused";' \
        >>"$dir/logic/planted/planted.cpp"
    expect fail 0
    # A second one in a header of its own.
    printf '%s\n' '#pragma once' 'class CPlanted {' 'public:' '    int Spare() const { return 3; }' '};' \
        >"$dir/logic/planted/spare.h"
    expect fail 1
    expect pass 2
    # Used after all: the count falls and the ceiling must follow it down.
    sed -i 's/return PlantedUsed(1);/return PlantedUsed(1) + PlantedUnused(2);/' "$dir/logic/planted/planted.cpp"
    expect fail 2
    expect pass 1
    echo "check-unused: self-test ok"
    exit 0
fi

count=$(bash scripts/list-unused.sh --count)
compare "$count" "$ceiling_file"
if [ $failures -gt 0 ]; then
    exit 1
fi
echo "check-unused: ok ($count functions defined but named nowhere else, the ceiling)"
