#!/usr/bin/env bash
# Builds the benchmarks in Release without sanitizers (build-bench/) and runs them all, or the
# ones named. Not part of the test command.
# QEL_JOBS=N caps the parallel build jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_SANITIZE=OFF -DQEL_TESTS=OFF -DQEL_BENCH=ON >/dev/null
cmake --build build-bench -j"${QEL_JOBS:-$(nproc)}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find build-bench/bench -maxdepth 1 -type f -name '*_bench' -executable -printf '%f\n' | sort)
fi
for t in "${targets[@]}"; do "build-bench/bench/$t"; done
