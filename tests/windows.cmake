# The Windows build under Wine: the two programs are cross-compiled with MinGW-w64 (a build of
# their own inside this one, by cmake/mingw-w64-x86_64.cmake, with this build's -Werror), their
# release archive is checked, the test programs that drive the engine through pipes run again
# against tarnwick.exe (and the UCI tests against tarnwick-uci.exe) through launchers that
# start them under Wine, and a long dialogue must get the same bytes from both builds.
# Where the cross compiler or Wine is missing, the tests that need it are reported as skipped,
# with the reason.
option(TARNWICK_WINDOWS_TESTS "Cross-compile the Windows programs and test them under Wine" ON)
if(NOT TARNWICK_WINDOWS_TESTS)
  return()
endif()

# The test programs whose cases drive the engine through pipes; for each, the cases to run
# ("*" for all). rules_test and shortcuts_test drive the binary in the cases named only: the
# rest test the engine's classes in process, which the Wine run would only repeat. memory_test
# is left out: it measures the Linux build without sanitizers, under valgrind and
# /usr/bin/time.
set(TARNWICK_WINE_TEST_PROGRAMS
  protocol_test "*"
  protocol2_test "*"
  edit_test "*"
  edge_test "*"
  play_test "*"
  rules_test "EditFaults.*"
  shortcuts_test "Sessions/ShortCuts.*"
  fuzz_replay_test "*"
  selfcheck_test "*"
  soak_test "*")

function(tarnwick_skipped_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo 'SKIPPED: ${reason}'; exit 77")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS wine)
endfunction()

find_program(TARNWICK_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(TARNWICK_MINGW_OBJDUMP x86_64-w64-mingw32-objdump)
find_program(TARNWICK_WINE wine)
find_program(TARNWICK_WINESERVER wineserver)
if(NOT TARNWICK_MINGW_CXX OR NOT TARNWICK_MINGW_OBJDUMP)
  tarnwick_skipped_test(windows_build
    "the MinGW-w64 cross compiler (g++-mingw-w64-x86-64-posix) is not installed; tools/install-deps.sh installs it")
  return()
endif()

include(ExternalProject)
set(TARNWICK_WINDOWS_BUILD ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(TARNWICK_WINDOWS_ZIP ${TARNWICK_WINDOWS_BUILD}/tarnwick-${PROJECT_VERSION}-win64.zip)
ExternalProject_Add(tarnwick_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  PREFIX ${CMAKE_CURRENT_BINARY_DIR}/windows-project
  BINARY_DIR ${TARNWICK_WINDOWS_BUILD}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
             -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=${TARNWICK_WERROR}
  INSTALL_COMMAND ${CMAKE_CPACK_COMMAND} --config ${TARNWICK_WINDOWS_BUILD}/CPackConfig.cmake
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${TARNWICK_WINDOWS_BUILD}/bin/tarnwick.exe ${TARNWICK_WINDOWS_BUILD}/bin/tarnwick-uci.exe
                   ${TARNWICK_WINDOWS_ZIP})

add_test(NAME windows_package
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows-package-check.sh ${TARNWICK_WINDOWS_ZIP}
                 ${TARNWICK_MINGW_OBJDUMP} ${CMAKE_CURRENT_BINARY_DIR}/windows-package ${PROJECT_SOURCE_DIR})
set_tests_properties(windows_package PROPERTIES TIMEOUT 60 LABELS wine)

if(NOT TARNWICK_WINE OR NOT TARNWICK_WINESERVER)
  tarnwick_skipped_test(wine_tests "Wine (wine, wine64) is not installed; tools/install-deps.sh installs it")
  return()
endif()

# One prefix and one wineserver for the whole run, set up before the first test that needs
# them and ended after the last.
set(TARNWICK_WINE_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/wine-prefix)
add_test(NAME wine_start COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wine-prefix.sh start ${TARNWICK_WINE_PREFIX})
add_test(NAME wine_stop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wine-prefix.sh stop ${TARNWICK_WINE_PREFIX})
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 180 LABELS wine)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60 LABELS wine)

# tarnwick.exe and tarnwick-uci.exe as programs the tests can start like a Linux build.
foreach(program tarnwick tarnwick-uci)
  set(TARNWICK_WINE_PROGRAM ${program}.exe)
  set(TARNWICK_WINE_EXE ${TARNWICK_WINDOWS_BUILD}/bin/${program}.exe)
  configure_file(e2e/wine-launcher.sh.in ${CMAKE_CURRENT_BINARY_DIR}/wine-${program}.sh @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()

function(tarnwick_wine_tests program filter variable launcher)
  gtest_discover_tests(${program}
    TEST_PREFIX "wine."
    TEST_FILTER "${filter}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${variable}=${CMAKE_CURRENT_BINARY_DIR}/${launcher}"
               FIXTURES_REQUIRED wine TIMEOUT 600 LABELS wine)
endfunction()

set(programs ${TARNWICK_WINE_TEST_PROGRAMS})
while(programs)
  list(POP_FRONT programs program filter)
  if(TARGET ${program})
    tarnwick_wine_tests(${program} "${filter}" TARNWICK_TEST_ENGINE wine-tarnwick.sh)
  endif()
endwhile()
# The tables of faults, each program's against its .exe.
if(TARGET faults_test)
  tarnwick_wine_tests(faults_test "XboardFaults.*" TARNWICK_TEST_ENGINE wine-tarnwick.sh)
  tarnwick_wine_tests(faults_test "UciFaults.*:FaultOptions.*" TARNWICK_TEST_UCI_ENGINE wine-tarnwick-uci.sh)
endif()
# The UCI protocol tests and the UCI fuzz replay, against tarnwick-uci.exe.
foreach(program uci_test uci_fuzz_replay_test)
  if(TARGET ${program})
    tarnwick_wine_tests(${program} "*" TARNWICK_TEST_UCI_ENGINE wine-tarnwick-uci.sh)
  endif()
endforeach()

add_test(NAME wine_same_bytes
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wine-same-bytes.sh $<TARGET_FILE:tarnwick>
                 ${CMAKE_CURRENT_BINARY_DIR}/wine-tarnwick.sh ${CMAKE_CURRENT_BINARY_DIR}/wine-same-bytes
                 $<TARGET_FILE:tarnwick-uci> ${CMAKE_CURRENT_BINARY_DIR}/wine-tarnwick-uci.sh)
set_tests_properties(wine_same_bytes PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120 LABELS wine)
