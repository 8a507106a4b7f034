#!/usr/bin/env bash
# Builds the model tests with ThreadSanitizer (build-tsan/) and runs the data store's stress test:
# look-ups from four threads during repeated rebuilds. QEL_STRESS_ROUNDS sets the rebuilds
# (default 200 here). Exits non-zero on a failed check or any ThreadSanitizer report. Not part
# of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j"${QEL_JOBS:-3}" --target qel_model_tests
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
QEL_STRESS_ROUNDS="${QEL_STRESS_ROUNDS:-200}" \
  build-tsan/model/qel_model_tests --gtest_filter='DataCenterStress.*'
