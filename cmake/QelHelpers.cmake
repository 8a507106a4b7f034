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

# qel_library(NAME) - the folder's library (shared when listed above, else static); sources are
# added with target_sources, also from subfolders. Every include is written from the project root
# ("base/ov_api/ov_os.h").
function(qel_library name)
  if(name IN_LIST QEL_SHARED_LIBRARIES)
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
  # GoogleTest's headers are the heaviest part of every test source: parse them once per program.
  target_precompile_headers(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>"
                            "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h>>")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT 600)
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
