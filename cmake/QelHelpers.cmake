# Shared build helpers: one place for what every folder repeats.
include_guard(GLOBAL)

# The libraries that are shared libraries. A library the program loads (the player library
# libOvelaPlayer.so, a control library) must use the program's logger, handle tables, window
# layer, skin state and player ports, never copies of its own: so every library whose code a
# loaded library uses is shared, and nothing links it statically twice into one process. The video
# surface (platform/surface) is shared as well. Every other library is static and goes into
# programs only.
set(QEL_SHARED_LIBRARIES
    qel_base               # the logger and its sink, worker threads, timers, handles
    qel_platform_stream    # the frame container (the player SDKs and the device SDKs)
    qel_playsdk            # the player SDKs' ports and sound sinks (the player library and the logic)
    qel_platform_win       # profile files (writes serialised per process), paths
    qel_platform_ui        # the window layer: its handle table, messages, timers, hooks, hosts
    qel_ui_toolkit         # the toolkit's skin state
    qel_platform_component # control hosting
)

# The test tree (QEL_TESTS, the test command's build-check/) makes every library of the project
# shared: each library's code is linked once per tree instead of into every test program, fuzz
# target and tool. The rule above still holds, more strictly: a process has exactly one copy of
# each library, the one in its shared library. The Release tree (tests off) keeps the static
# libraries. The player's static library (qel_player) stays static: its objects also make
# libOvelaPlayer.so, and a process must not hold both.
option(QEL_SHARED_EVERYTHING "Build every library of the project as a shared library (the test tree)" ${QEL_TESTS})
set(QEL_STATIC_ONLY_LIBRARIES qel_player)

# qel_library(NAME) - the folder's library (shared when listed above or in the test tree, else
# static); sources are added with target_sources, also from subfolders. Every include is written
# from the project root ("base/ov_api/ov_os.h").
function(qel_library name)
  if(name IN_LIST QEL_SHARED_LIBRARIES OR (QEL_SHARED_EVERYTHING AND NOT name IN_LIST QEL_STATIC_ONLY_LIBRARIES))
    add_library(${name} SHARED)
  else()
    add_library(${name} STATIC)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# qel_test_executable(NAME LIBS...) - the folder's GoogleTest program, registered with CTest as
# one test. Sources are added with target_sources beside the code they test.
function(qel_test_executable name)
  if(NOT QEL_TESTS)
    return()
  endif()
  add_executable(${name})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  # Fixtures are found through the source folder compiled in (base/test/source_path.h).
  target_compile_definitions(${name} PRIVATE QEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # GoogleTest's headers, the heaviest part of every test source, are precompiled
  # (qel_precompile_common_headers).
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT 600)
  qel_defer_leak_suppressions()
endfunction()

# qel_defer_leak_suppressions() - in a sanitized tree, every test registered in the calling folder
# runs with LeakSanitizer's suppressions of the system's GL libraries (scripts/lsan-system.supp),
# added when the folder's CMakeLists.txt has been read, after the tests' own environments are set
# (test properties can only be set in the folder that made the test).
function(qel_defer_leak_suppressions)
  if(NOT (QEL_FUZZ OR QEL_SANITIZE))
    return()
  endif()
  get_property(deferred DIRECTORY PROPERTY QEL_LEAK_SUPPRESSIONS_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY QEL_LEAK_SUPPRESSIONS_DEFERRED ON)
    cmake_language(DEFER CALL qel_apply_leak_suppressions)
  endif()
endfunction()

function(qel_apply_leak_suppressions)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan-system.supp")
  endforeach()
endfunction()

# qel_test_sources(TEST_TARGET sources...) - adds test sources when tests are built.
function(qel_test_sources target)
  if(QEL_TESTS AND TARGET ${target})
    target_sources(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# qel_fuzzer(NAME SOURCE LIBS...) - a libFuzzer target; its seed corpus is fuzz/corpus/NAME.
function(qel_fuzzer name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY QEL_FUZZ_TARGETS ${name})
endfunction()

# qel_benchmark(NAME SOURCE LIBS...) - a Google Benchmark program (built with QEL_BENCH, in Release).
function(qel_benchmark name source)
  find_package(benchmark REQUIRED)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# qel_leave_review_programs_out() - the review-picture programs (NAME-screenshot and the toolkit's
# gallery) are built when scripts/screenshot.sh names one, or when a test depends on one, never by
# a plain build of the tree. Called once, after every folder has made its targets.
function(qel_leave_review_programs_out)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      if(target MATCHES "-screenshot$" OR target STREQUAL "qel-toolkit-gallery")
        set_property(TARGET ${target} PROPERTY EXCLUDE_FROM_ALL ON)
      endif()
    endforeach()
  endwhile()
endfunction()

# qel_all_targets(OUT) - every target the project's folders made.
function(qel_all_targets out)
  set(all "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# qel_share_test_helpers() - the test helpers that many programs list among their sources (the
# child-process helper, the window tests' main) are compiled once and linked into each of them.
# They take nothing from the program that links them. Called once, after every folder has made
# its targets.
function(qel_share_test_helpers)
  set(helpers "${PROJECT_SOURCE_DIR}/tools/tests/childprocess.cpp=qel_test_childprocess"
              "${PROJECT_SOURCE_DIR}/platform/ui/ui_test_main.cpp=qel_test_ui_main")
  add_library(qel_test_childprocess OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tools/tests/childprocess.cpp)
  target_include_directories(qel_test_childprocess PUBLIC ${PROJECT_SOURCE_DIR})
  add_library(qel_test_ui_main OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/platform/ui/ui_test_main.cpp)
  target_link_libraries(qel_test_ui_main PUBLIC qel_platform_ui GTest::gtest)
  qel_all_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(kept "")
    set(links "")
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      set(shared "")
      foreach(helper IN LISTS helpers)
        string(REGEX REPLACE "=.*" "" helper_path "${helper}")
        if(path STREQUAL helper_path)
          string(REGEX REPLACE "^[^=]*=" "" shared "${helper}")
        endif()
      endforeach()
      if(shared)
        list(APPEND links ${shared})
      else()
        list(APPEND kept "${source}")
      endif()
    endforeach()
    if(links)
      set_property(TARGET ${target} PROPERTY SOURCES ${kept})
      target_link_libraries(${target} PRIVATE ${links})
    endif()
  endforeach()
endfunction()

# qel_links_qt(TARGET PATTERN OUT) - whether the target links a Qt library whose name matches
# PATTERN ("Qt6::Widgets", "Qt6::.*"), directly or through the libraries it links.
function(qel_links_qt target pattern out)
  set(seen "")
  set(todo ${target})
  set(found OFF)
  while(todo AND NOT found)
    list(POP_FRONT todo item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    # Qt's imported targets are known only in the folders that found Qt: matched by name.
    if(item MATCHES "^${pattern}$")
      set(found ON)
      break()
    endif()
    if(item IN_LIST seen OR NOT TARGET "${item}")
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT item STREQUAL target)
      get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    else()
      set(links "")
    endif()
    if(item STREQUAL target)
      get_target_property(links ${item} LINK_LIBRARIES)
    endif()
    if(links)
      list(APPEND todo ${links})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# qel_precompile_common_headers() - the standard library headers most sources include, Qt's for
# programs and libraries that link Qt Widgets (the window layer's headers bring Qt into nearly
# every source of those: QPointer alone costs as much as a small source), GoogleTest's for the test
# programs, are parsed once per kind of target instead of once per source: a header precompiled
# once serves every target of its kind (of the same compiler flags), also targets of one source.
# The kinds: libraries (position-independent code) and programs (position-independent
# executables; a program that links Qt is built as a library's code), each with or without Qt
# Widgets and GoogleTest. A target whose flags differ from its kind's keeps a precompiled header of
# its own (the client library: its keyring library's flags). Called once, after every folder has
# made its targets.
function(qel_precompile_common_headers)
  set(std_headers <algorithm> <atomic> <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional> <map>
                  <memory> <mutex> <string> <thread> <vector>)
  set(qt_headers <QApplication> <QImage> <QPainter> <QPointer> <QTimer> <QWidget> <QDir> <QTreeWidget>
                 <QLineEdit> <QLabel> <QHeaderView>)
  set(gtest_headers <gtest/gtest.h> <gmock/gmock.h>)
  set(own_header_targets qel_client)
  # A source compiled without them: it includes GLib's headers, whose members Qt's keyword macros
  # ("signals") would rename.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/client/shell/passwordkeyring.cpp
                              DIRECTORY ${PROJECT_SOURCE_DIR}/client PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  set(host_source ${PROJECT_BINARY_DIR}/qel_pch_host.cpp)
  file(CONFIGURE OUTPUT ${host_source} CONTENT "// The precompiled headers' own compilation.\n")
  qel_all_targets(targets)
  set(hosts "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT sources)
      continue()
    endif()
    set(headers ${std_headers})
    qel_links_qt(${target} "Qt6::Widgets" widgets)
    if(widgets)
      list(APPEND headers ${qt_headers})
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(gtest OFF)
    if("GTest::gtest" IN_LIST links OR "GTest::gmock" IN_LIST links)
      set(gtest ON)
      list(PREPEND headers ${gtest_headers})
    endif()
    if(target IN_LIST own_header_targets)
      list(TRANSFORM headers REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
      target_precompile_headers(${target} PRIVATE ${headers})
      continue()
    endif()
    # Qt's libraries make every program that links them position-independent code.
    qel_links_qt(${target} "Qt6::.*" qt)
    if(type STREQUAL "EXECUTABLE" AND NOT qt)
      set(code pie)
    else()
      set(code pic)
    endif()
    set(host qel_pch_${code})
    if(widgets)
      string(APPEND host _qt)
    endif()
    if(gtest)
      string(APPEND host _gtest)
    endif()
    if(NOT host IN_LIST hosts)
      list(APPEND hosts ${host})
      add_library(${host} OBJECT EXCLUDE_FROM_ALL ${host_source})
      if(code STREQUAL "pie")
        set_property(TARGET ${host} PROPERTY POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(${host} PRIVATE -fPIE)
      endif()
      if(widgets)
        # Qt's imported targets are made in the folders that look Qt up: this folder's own.
        find_package(Qt6 REQUIRED COMPONENTS Widgets)
        target_link_libraries(${host} PRIVATE Qt6::Widgets)
      endif()
      if(gtest)
        target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
      endif()
      list(TRANSFORM headers REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
      target_precompile_headers(${host} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
  endforeach()
endfunction()

# qel_test_shards(TEST COUNT PROGRAM [ARGS...]) - the test TEST, registered in this folder with
# PROGRAM [ARGS...] as its command, runs as COUNT entries of CTest instead of one, each a share of
# its cases (GoogleTest's own sharding), so that the shares of a long program run side by side.
# The entries keep the test's environment and limits; the first keeps its name, the others are
# TEST_2 ... TEST_COUNT.
function(qel_test_shards test count program)
  if(NOT QEL_TESTS)
    return()
  endif()
  get_test_property(${test} ENVIRONMENT environment)
  get_test_property(${test} TIMEOUT timeout)
  get_test_property(${test} PROCESSORS processors)
  if(NOT environment)
    set(environment "")
  endif()
  if(NOT timeout)
    set(timeout 600)
  endif()
  if(NOT processors)
    set(processors 1)
  endif()
  foreach(index RANGE 0 ${count})
    if(index EQUAL count)
      break()
    endif()
    set(shard_environment ${environment})
    list(APPEND shard_environment "GTEST_TOTAL_SHARDS=${count}" "GTEST_SHARD_INDEX=${index}")
    if(index EQUAL 0)
      set(name ${test})
    else()
      math(EXPR number "${index} + 1")
      set(name ${test}_${number})
      add_test(NAME ${name} COMMAND ${program} ${ARGN})
    endif()
    # A program split into shares is one of the longest: CTest starts its shares before the short
    # programs by their times (cmake/test-costs.txt in a new tree).
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${shard_environment}" TIMEOUT ${timeout}
                                            PROCESSORS ${processors})
  endforeach()
  qel_defer_leak_suppressions()
endfunction()

# qel_apply_unity_exclusions() - the sources listed in cmake/QelUnityExclusions.cmake are compiled
# on their own in every target that has them. Called once, after every folder has made its targets.
function(qel_apply_unity_exclusions)
  include(${PROJECT_SOURCE_DIR}/cmake/QelUnityExclusions.cmake)
  list(TRANSFORM QEL_UNITY_EXCLUSIONS PREPEND "${PROJECT_SOURCE_DIR}/")
  qel_all_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity)
      set_source_files_properties(${QEL_UNITY_EXCLUSIONS} TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
