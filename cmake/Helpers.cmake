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

# kv_add_gtest(name SOURCES ... LIBS ...)
# One GoogleTest executable, its tests discovered by CTest when the tests run
# (not at build time, so a sanitizer build does not run them twice). Tests,
# benchmarks and fuzz targets all link the test-support library.
function(kv_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  # The sanitizer tree's leak check skips Mesa's allocations at exit also when
  # ctest is run by hand (scripts/test sets the same file). A property of its
  # own: a list in ENVIRONMENT would not survive the discovery.
  set(properties ENVIRONMENT "KV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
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
  elseif(KV_TESTS)
    add_executable(${target} ${ARG_SOURCE} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    add_test(NAME ${target}_replay
             COMMAND ${target} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    # Runs that are not about the readers' inputs (memcheck) leave them out.
    set_tests_properties(${target}_replay PROPERTIES LABELS fuzz)
  else()
    return()
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} test_support)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
