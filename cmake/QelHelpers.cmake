# Shared build helpers: one place for what every folder repeats.
include_guard(GLOBAL)

# qel_library(NAME) - the folder's static library; sources are added with target_sources,
# also from subfolders. Every include is written from the project root ("base/ov_api/ov_os.h").
function(qel_library name)
  add_library(${name} STATIC)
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
