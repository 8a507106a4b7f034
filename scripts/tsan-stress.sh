#!/usr/bin/env bash
# Builds with ThreadSanitizer (build-tsan/) and runs the threaded tests: the data store's tests
# (its stress test: look-ups from four threads during repeated rebuilds), the logic module's tests, the
# engine tests (logic module against the simulated CMS in one process), the alarm processor's
# tests (thousands of alarms while the documents in force are replaced, the full queue) and its
# intake from the logic thread while the UI thread waits, the e-map's and the face windows' reading
# of device nodes while the organisation is rebuilt, the integration tests
# (both programs as child processes, themselves built with ThreadSanitizer) and the client's tests
# (its library, then the whole program's tests in one run: the login window, the program against
# the simulated platform and the windows' wiring; in both the system's Qt, GLib and libpng, not
# built with ThreadSanitizer, are ignored through scripts/tsan-qt.supp, the program's own code
# stays checked). QEL_STRESS_ROUNDS sets the rebuilds (default 200 here), QEL_JOBS the parallel
# build jobs (default 3), QEL_TSAN_BUILD the tree (default build-tsan). Exits non-zero on a failed
# check or any ThreadSanitizer report.
#   scripts/tsan-stress.sh [--engine]
# --engine: only the data store's tests, the logic module's tests and the engine tests, building
# only their programs (the test command's pass). Those three programs run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."

engine_only=0
case "${1:-}" in
  --engine) engine_only=1 ;;
  "") ;;
  *) echo "usage: $0 [--engine]" >&2; exit 2 ;;
esac

bdir="${QEL_TSAN_BUILD:-build-tsan}"
# clang with line tables and light optimisation, each target's sources compiled in batches and the
# libraries shared, as the test command's own tree: far less to build than full debug information.
CC=clang CXX=clang++ cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=OFF \
  -DQEL_TESTS=ON -DQEL_UNITY=ON -DQEL_SHARED_EVERYTHING=ON \
  "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
  -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
engine_targets=(qel_model_datastore_tests qel_logic_tests qel_tools_engine_tests)
client_targets=(qel_tools_tests qel_client_tests qel_client_app_tests qel_client_alarm_tests
  qel_client_alarm_intake_tests qel_client_tvwall_alarmlink_tests qel_client_monitor_tests
  qel_client_emap_tests qel_client_face_tests)
if [ "$engine_only" = 1 ]; then
  cmake --build "$bdir" -j"${QEL_JOBS:-3}" --target "${engine_targets[@]}"
else
  cmake --build "$bdir" -j"${QEL_JOBS:-3}" --target "${engine_targets[@]}" "${client_targets[@]}"
fi
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
export TZ=UTC
# The three engine programs side by side (much of their tests' time is spent waiting on timers and
# sockets), each into a log of its own, printed in this order once all have ended.
logs=$(mktemp -d)
QEL_STRESS_ROUNDS="${QEL_STRESS_ROUNDS:-200}" "$bdir"/model/datastore/qel_model_datastore_tests >"$logs/1" 2>&1 &
datastore=$!
"$bdir"/logic/qel_logic_tests >"$logs/2" 2>&1 &
logic=$!
"$bdir"/tools/tests/qel_tools_engine_tests >"$logs/3" 2>&1 &
engine=$!
engine_ok=1
for pid in "$datastore" "$logic" "$engine"; do
  wait "$pid" || engine_ok=0
done
cat "$logs/1" "$logs/2" "$logs/3"
rm -rf "$logs"
[ "$engine_ok" = 1 ] || { echo "tsan-stress: an engine program failed (its output above)"; exit 1; }
[ "$engine_only" = 1 ] && exit 0

"$bdir"/tools/tests/qel_tools_tests
# Both client programs paint through Qt, whose image conversion runs on Qt's own threads.
qt_tsan_options="$TSAN_OPTIONS:suppressions=$PWD/scripts/tsan-qt.supp"
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" "$bdir"/client/qel_client_tests
# The program's tests in one run: the tests that set up a program folder of their own (the live
# view's and the e-map's wiring) put the shared one back when they end.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" "$bdir"/client/app/qel_client_app_tests
# The alarm processor's thread while another thread replaces the documents in force (the lock order)
# and the main window takes its events.
TSAN_OPTIONS="$qt_tsan_options" "$bdir"/client/alarm/qel_client_alarm_tests
# Device alarms from the logic thread into the processor while the UI thread waits.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" "$bdir"/client/app/qel_client_alarm_intake_tests
# The alarm processor linking alarms to the TV wall while the alarm-link editor saves and applies.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" \
  "$bdir"/client/tvwall/qel_client_tvwall_alarmlink_tests --gtest_filter='AlarmLinkWithProcessor.*'
# The monitor-project runner's thread beside the UI thread's queue: stop while the UI thread is busy.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" "$bdir"/client/monitor/qel_client_monitor_tests
# The e-map and the face windows read device nodes while another thread rebuilds the organisation,
# and the e-map's fetch thread is joined by the next fetch.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" \
  "$bdir"/client/emap/qel_client_emap_tests --gtest_filter='ElectricMapTest.ARebuild*:EMapFetchTest.*'
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" \
  "$bdir"/client/face/qel_client_face_tests --gtest_filter='FaceWindows.NamesAreRead*'
