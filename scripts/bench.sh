#!/usr/bin/env bash
# Builds the benchmarks in the Release tree the demo and the pictures share (build-release/,
# scripts/release-tree.sh; no sanitizers) and runs them all, or only the ones named, building only
# those. Not part of the test command.
#   scripts/bench.sh [NAME...]          (NAME as in bench/: livestream_bench, player_bench, ...)
# QEL_JOBS=N caps the parallel build jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/release-tree.sh
source scripts/release-tree.sh
build=build-release
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^qel_benchmark(\([a-z0-9_]*_bench\) .*/\1/p; s/^add_executable(\([a-z0-9_]*_bench\) .*/\1/p' \
    bench/CMakeLists.txt | sort -u)
fi
for t in "${targets[@]}"; do
  [ -f "bench/$t.cpp" ] || { echo "bench: no benchmark $t (bench/$t.cpp)" >&2; exit 2; }
done
release_tree_build "$build" "${targets[@]}"
for t in "${targets[@]}"; do "$build/bench/$t"; done
