# Build helpers shared by every folder.

# kv_library(target folder [deps...])
# A static library of all .cpp/.c files directly in <folder>; an interface
# library while the folder has none. Headers are included as "folder/file.h".
function(kv_library target folder)
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    if(ARGN)
      target_link_libraries(${target} PUBLIC ${ARGN})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    if(ARGN)
      target_link_libraries(${target} INTERFACE ${ARGN})
    endif()
  endif()
endfunction()

# kv_program(target folder [deps...]) and kv_plugin_host_part(target folder
# [deps...]): rows of the library table for folders built by their own
# CMakeLists.txt (a program; a plug-in part compiled once per host
# generation). They build nothing: the layering check reads them, to hold the
# folder's includes to its dependencies, and nothing may include a program.
function(kv_program target folder)
endfunction()
function(kv_plugin_host_part target folder)
endfunction()

# kv_add_gtest(name SOURCES ... LIBS ...)
# One GoogleTest executable, its tests discovered by CTest when the tests run
# (not at build time, so a sanitizer build does not run them twice). Tests,
# benchmarks and fuzz targets all link the test-support library.
#
# Test executables are unity builds: their sources are compiled
# KV_UNITY_BATCH at a time as one translation unit, which parses the
# GoogleTest, standard and library headers once per batch instead of once per
# file. A test file therefore must not:
#   - define a file-scope name (in an unnamed namespace, static, or a using
#     alias) that another test file of the same executable defines too: the
#     same signature fails to compile once both land in one batch (which
#     batch a file lands in shifts as files are added), and a helper of the
#     same name with other parameters compiles as an overload that a call
#     may reach silently. Give helpers, fixtures, constants and builders
#     names of their own file (nestStartOf, SplitCase), or put them in a
#     namespace named after the file;
#   - leave a macro defined (#undef it at the end) or a using-directive
#     (using namespace x;) at file scope that the next file could trip on;
#   - rely on an #include that another file makes: include what it uses.
# A file that cannot follow this (one that has to see the headers with
# macros of its own, say) is left out of the batches, after its kv_tests line:
#   set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/<folder>/<file>.cpp
#                               PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# and a whole executable with set_target_properties(<name> PROPERTIES
# UNITY_BUILD OFF). -DKV_UNITY_TESTS=OFF builds every test file on its own,
# which shows a file that only compiles after another.
#
# They also share one precompiled header of GoogleTest and GoogleMock, made
# by the first test executable of the tree and reused by the others (their
# compile flags are the tree's own, as the reuse needs). A target that
# changes its code-generation flags cannot reuse it: give it NO_PCH (kv_tests
# passes the word on: kv_tests(name folder NO_PCH libs...)); one file is left
# out with the source property SKIP_PRECOMPILE_HEADERS.
set(KV_UNITY_BATCH 8 CACHE STRING "Test files per unity batch")
option(KV_UNITY_TESTS "Compile test files in unity batches" ON)
option(KV_TEST_PCH "Precompile the GoogleTest headers for the test executables" ON)

function(kv_add_gtest name)
  cmake_parse_arguments(ARG "NO_PCH" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  if(KV_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                             UNITY_BUILD_BATCH_SIZE ${KV_UNITY_BATCH})
    # A fixture in an unnamed namespace is the base of the TEST_F classes;
    # GCC flags that when the file is included, as every file of a batch is.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # In the sanitizer tree a test's own code compiles at -O0 while the code
  # under test keeps -O1: GCC takes three to four times as long over a test
  # file at -O1 with the sanitizers, and the test code's speed rarely matters.
  # Where it does (a file whose own code is a long reference computation), the
  # file is named in KV_OPTIMISED_TEST_SOURCES and keeps -O1, compiled on its
  # own since its flags no longer match its batch's or the shared header's.
  if(KV_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
    foreach(source ${ARG_SOURCES})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/tests ${source})
      if(relative IN_LIST KV_OPTIMISED_TEST_SOURCES)
        set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS -O1
                                    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endif()
  if(KV_TEST_PCH AND NOT ARG_NO_PCH)
    get_property(owner GLOBAL PROPERTY KV_GTEST_PCH_OWNER)
    if(owner)
      target_precompile_headers(${name} REUSE_FROM ${owner})
    else()
      target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
      set_property(GLOBAL PROPERTY KV_GTEST_PCH_OWNER ${name})
    endif()
    # A header that no longer matches the flags is a silent slow-down:
    # say so.
    target_compile_options(${name} PRIVATE -Winvalid-pch)
  endif()
  # The sanitizer tree's leak check skips Mesa's allocations at exit also when
  # ctest is run by hand (scripts/test sets the same file). A property of its
  # own: a list in ENVIRONMENT would not survive the discovery.
  # A test that hangs (a fold that never ends, say) fails after 15 minutes
  # instead of holding CI to its own limit; every test case is far shorter.
  set(properties ENVIRONMENT "KV_SOURCE_DIR=${CMAKE_SOURCE_DIR}" TIMEOUT 900)
  if(KV_SANITIZE)
    list(APPEND properties ENVIRONMENT_MODIFICATION
         "LSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()

# kv_tests(name folder [libs...])
# All .cpp files of tests/<folder> as one test executable; nothing while the
# folder holds no test yet.
function(kv_tests name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(sources)
    kv_add_gtest(${name} SOURCES ${sources} LIBS ${ARGN})
  endif()
endfunction()

# kv_add_benchmark(name SOURCES ... LIBS ...)
# Benchmarks are built with the tests so that they cannot rot; they are not
# registered with CTest.
function(kv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # The optimised test tree builds them only when asked: the sanitizer tree
  # already keeps them compiling and the release tree gives the figures, so a
  # third build of every benchmark would only lengthen the test run.
  if(KV_TESTS AND NOT KV_SANITIZE)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# kv_fuzz_extra_seeds(name out_var)
# The other targets' corpus folders that target `name` also starts from
# (fuzz/extra_seeds.txt, which scripts/fuzz reads too).
function(kv_fuzz_extra_seeds name out_var)
  set(folders)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/fuzz/extra_seeds.txt)
  file(STRINGS ${CMAKE_SOURCE_DIR}/fuzz/extra_seeds.txt lines REGEX "^${name}:")
  foreach(line ${lines})
    string(REGEX REPLACE "^${name}:[ ]*" "" others "${line}")
    separate_arguments(others UNIX_COMMAND "${others}")
    foreach(other ${others})
      list(APPEND folders ${CMAKE_SOURCE_DIR}/fuzz/corpus/${other})
    endforeach()
  endforeach()
  set(${out_var} ${folders} PARENT_SCOPE)
endfunction()

# kv_add_fuzz(name SOURCE file LIBS ...)
# A libFuzzer target. In the normal trees it is linked with our replay driver
# and registered as a test that runs every file of fuzz/corpus/<name>.
function(kv_add_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
  set(target fuzz_${name})
  if(KV_FUZZ)
    add_executable(${target} ${ARG_SOURCE})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY KV_FUZZ_TARGETS ${target})
  elseif(KV_TESTS)
    add_executable(${target} ${ARG_SOURCE} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    kv_fuzz_extra_seeds(${name} extra)
    add_test(NAME ${target}_replay
             COMMAND ${target} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name} ${extra})
    # Runs that are not about the readers' inputs (memcheck) leave them out.
    # A seed that hangs fails after 15 minutes, as a hanging test case does.
    set_tests_properties(${target}_replay PROPERTIES LABELS fuzz TIMEOUT 900)
  else()
    return()
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} test_support)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
