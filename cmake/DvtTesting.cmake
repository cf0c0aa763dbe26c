# dvt_add_test(NAME [GUI] SOURCES ... LIBS ...): a GoogleTest suite under CTest.
#   GUI suites get a QApplication from tests/gui_main.cpp and run offscreen.
# dvt_add_fuzzer(NAME SOURCES ... LIBS ...): a libFuzzer target (DVT_FUZZ=ON)
#   run for DVT_FUZZ_SECONDS by the test command.
set(DVT_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzz target runs in the test command")

function(dvt_add_test name)
  if(NOT DVT_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI;UNITS" "" "SOURCES;LIBS" ${ARGN})
  if(T_GUI AND NOT DVT_GUI)
    return()
  endif()
  # Suites that talk to simulated units on pseudo-terminals (UNITS) run one
  # test at a time among themselves: each holds unit threads, ports and
  # timing, and a dozen of them at once on a busy machine starve each other.
  set(lock "")
  if(T_UNITS)
    set(lock RESOURCE_LOCK simulated_units)
  endif()
  if(T_GUI)
    add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/gui_main.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Widgets GTest::gtest GTest::gmock)
    gtest_discover_tests(${name} PROPERTIES LABELS gui ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock}
                         DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  else()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} PROPERTIES LABELS core ${lock} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE DVT_SHIPPED_LANG_DIR="${PROJECT_SOURCE_DIR}/lang")
endfunction()

function(dvt_add_fuzzer name)
  if(NOT DVT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME fuzz.${name}
           COMMAND ${name} -max_total_time=${DVT_FUZZ_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 ${corpus})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()
