#!/usr/bin/env bash
# The test command: installs what the build needs, checks that every tracked C++ file is formatted,
# includes only the headers its folder may depend on and names no code outside its one home, and
# that no more functions are left unused than the ceiling allows (scripts/unused-ceiling.txt),
# builds everything once with clang, AddressSanitizer, UndefinedBehaviorSanitizer and warnings as
# errors (build-check/: the tests and the fuzz targets share the one tree), runs every test, then
# gives each fuzz target a short smoke run. Beside the build and the tests, a small tree of its own
# built with ThreadSanitizer (build-tsan/) runs the threaded engine code: the data store's tests,
# the logic module's tests and the engine tests. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's time is printed as it ends (the whole command should take under 30 minutes on two
# cores).
stage_start=$SECONDS
stage_done() {
  echo "test.sh: $1 took $((SECONDS - stage_start)) s (total $SECONDS s)"
  stage_start=$SECONDS
}

bash scripts/install-deps.sh
stage_done "installing"

jobs=$(nproc)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The system's GL libraries are not built with the sanitizers: their own leaks are suppressed (the
# tests get the same from CTest; the fuzz targets and anything else run here from this).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-system.supp}"

# The ThreadSanitizer pass (scripts/tsan-stress.sh --engine) configures and builds its tree and runs
# its tests beside the main tree's build and tests, at a lower priority: it takes the time they
# leave, while the build waits on its single steps (configuring, linking) and the tests wait on
# their peers' timers and sockets.
tsan_log=$(mktemp)
tsan_start=$SECONDS
# It runs as a process group of its own (set -m), in this command's session, where its lower
# priority holds: a failed step ends the command, and the pass ends with it.
set -m
(
  tsan_rc=0
  QEL_JOBS="$jobs" nice -n 10 bash scripts/tsan-stress.sh --engine >"$tsan_log" 2>&1 || tsan_rc=$?
  echo "$SECONDS" >"$tsan_log.end"
  exit "$tsan_rc"
) &
tsan_pid=$!
set +m
trap 'kill -- -"$tsan_pid" 2>/dev/null || true' EXIT

# The checks read only the sources: they run beside the configuring and the build, and their output
# is printed when the build has ended (a failed check fails the command there).
checks_log=$(mktemp)
(
  for check in format includes codes records instances cycles unused; do
    bash "scripts/check-$check.sh" || { echo "test.sh: scripts/check-$check.sh failed"; exit 1; }
  done
  echo "test.sh: the format, include and code checks took $((SECONDS - stage_start)) s (beside the build)"
) >"$checks_log" 2>&1 &
checks_pid=$!

# Line tables are enough for the sanitizers' stack traces and cost far less to build than full
# debug information. The tree's libraries are shared libraries (QEL_SHARED_EVERYTHING, on in a tree
# with tests): each is linked once, not into every program. Each target's sources are compiled in
# batches (QEL_UNITY), about half the compile time of one source at a time.
CC=clang CXX=clang++ cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_FUZZ=ON \
  -DQEL_FUZZ_LIGHT=ON -DQEL_TESTS=ON -DQEL_WERROR=ON -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only \
  -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DQEL_SHARED_EVERYTHING=ON -DQEL_UNITY=ON
cmake --build build-check -j"$jobs"
stage_done "the build"
checks_ok=1
wait "$checks_pid" || checks_ok=0
cat "$checks_log"
rm -f "$checks_log"
[ "$checks_ok" = 1 ] || exit 1
# Twice as many tests as cores: the end-to-end tests spend much of their time waiting on their
# peers' timers and sockets, so two per core keep the cores busy (the whole suite passes this way on
# two loaded cores).
tests_ok=1
(cd build-check && ctest --output-on-failure -j"$((2 * jobs))") || tests_ok=0
stage_done "the tests"
# The fuzz smoke run starts as the tests end, beside what is left of the ThreadSanitizer pass.
fuzz_ok=1
if [ "$tests_ok" = 1 ]; then
  QEL_FUZZ_BUILD=build-check bash scripts/run-fuzzers.sh "${QEL_FUZZ_SECONDS:-3}" || fuzz_ok=0
  stage_done "the fuzz smoke run"
fi
tsan_ok=1
wait "$tsan_pid" || tsan_ok=0
tsan_end=$(cat "$tsan_log.end" 2>/dev/null || echo "$SECONDS")
rm -f "$tsan_log.end"
echo "test.sh: the ThreadSanitizer pass (beside the build and the tests) took $((tsan_end - tsan_start)) s (ended at total $tsan_end s)"
stage_done "waiting for the ThreadSanitizer pass after the fuzz smoke run"
if [ "$tsan_ok" = 0 ]; then
  tail -n 200 "$tsan_log"
  echo "test.sh: the ThreadSanitizer pass failed (its whole output: $tsan_log)"
fi
[ "$tests_ok" = 1 ] && [ "$tsan_ok" = 1 ] && [ "$fuzz_ok" = 1 ] || exit 1
rm -f "$tsan_log"
