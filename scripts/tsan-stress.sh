#!/usr/bin/env bash
# Builds with ThreadSanitizer (build-tsan/) and runs the threaded tests: the data store's stress
# test (look-ups from four threads during repeated rebuilds), the logic module's tests, the
# engine tests (logic module against the simulated CMS in one process), the alarm processor's
# tests (thousands of alarms while the documents in force are replaced, the full queue) and its
# intake from the logic thread while the UI thread waits, the integration tests
# (both programs as child processes, themselves built with ThreadSanitizer) and the client's tests
# (its library, then the login window and the whole program against the simulated platform; in both
# the system's Qt, GLib and libpng, not built with ThreadSanitizer, are ignored through
# scripts/tsan-qt.supp, the program's own code stays checked). QEL_STRESS_ROUNDS sets the rebuilds
# (default 200 here), QEL_JOBS the parallel build jobs (default 3). Exits non-zero on a failed
# check or any ThreadSanitizer report. Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j"${QEL_JOBS:-3}" \
  --target qel_model_tests qel_logic_tests qel_tools_engine_tests qel_tools_tests qel_client_tests \
  qel_client_app_tests qel_client_alarm_tests qel_client_alarm_intake_tests qel_client_tvwall_alarmlink_tests \
  qel_client_monitor_tests
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
export TZ=UTC
QEL_STRESS_ROUNDS="${QEL_STRESS_ROUNDS:-200}" \
  build-tsan/model/qel_model_tests --gtest_filter='DataCenterStress.*'
build-tsan/logic/qel_logic_tests
build-tsan/tools/tests/qel_tools_engine_tests
build-tsan/tools/tests/qel_tools_tests
# Both client programs paint through Qt, whose image conversion runs on Qt's own threads.
qt_tsan_options="$TSAN_OPTIONS:suppressions=$PWD/scripts/tsan-qt.supp"
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" build-tsan/client/qel_client_tests
# The program's tests as the suite runs them: the live view's and the e-map's wiring set up program
# folders of their own and run apart from the login tests, which share the program's login folder.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" build-tsan/client/app/qel_client_app_tests \
  --gtest_filter='-LiveWiringTest.*:EMapWiringTest.*'
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" build-tsan/client/app/qel_client_app_tests \
  --gtest_filter='LiveWiringTest.*'
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" build-tsan/client/app/qel_client_app_tests \
  --gtest_filter='EMapWiringTest.*'
# The alarm processor's thread while another thread replaces the documents in force (the lock order)
# and the main window takes its events.
TSAN_OPTIONS="$qt_tsan_options" build-tsan/client/alarm/qel_client_alarm_tests
# Device alarms from the logic thread into the processor while the UI thread waits.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" build-tsan/client/app/qel_client_alarm_intake_tests
# The alarm processor linking alarms to the TV wall while the alarm-link editor saves and applies.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" \
  build-tsan/client/tvwall/qel_client_tvwall_alarmlink_tests --gtest_filter='AlarmLinkWithProcessor.*'
# The monitor-project runner's thread beside the UI thread's queue: stop while the UI thread is busy.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$qt_tsan_options" build-tsan/client/monitor/qel_client_monitor_tests
