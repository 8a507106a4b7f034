#!/usr/bin/env bash
# The test command: installs what the build needs, checks that every tracked C++ file is formatted
# and includes only the headers its folder may depend on,
# builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and warnings as errors,
# runs every test, then gives each fuzz target a short smoke run. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

bash scripts/check-format.sh
bash scripts/check-includes.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_WERROR=ON
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

bash scripts/run-fuzzers.sh "${QEL_FUZZ_SECONDS:-10}"
