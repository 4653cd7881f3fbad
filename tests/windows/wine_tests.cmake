# The unit, gl and window tests of the Windows build run under Wine: brevra_wine_test(<target>
# LABELS ...) adds one CTest test per test program (all its cases in one Wine process; a Wine
# start costs 0.1 to 3 s, too much to pay once per case), named win_<target>, labelled with the
# Linux labels and "windows". The gl and window tests draw with WGL on hidden windows, so they
# need an X server (tools/test-windows.sh runs them in an Xvfb of its own); all of them share
# the build's Wine prefix (tools/wine-env.sh makes it).
find_program(WINE wine)
set(BREVRA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
# The tests name files of the source and build trees (BREVRA_SOURCE_DIR, BREVRA_BINARY_DIR):
# under Wine the build machine's / is the drive Z:.
set(BREVRA_TEST_PATH_PREFIX "Z:")

function(brevra_wine_test target)
  cmake_parse_arguments(T "" "" "LABELS" ${ARGN})
  if(NOT WINE)
    return()
  endif()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests/wine-logs)
  add_test(NAME win_${target}
    COMMAND ${CMAKE_COMMAND} -DWINE=${WINE} -DPROGRAM=$<TARGET_FILE:${target}>
            "-DARGS=--gtest_brief=1;--gtest_color=no" -DTIMEOUT=570
            -DOUT=${CMAKE_BINARY_DIR}/tests/wine-logs/${target}
            -P ${PROJECT_SOURCE_DIR}/tests/windows/run_wine_test.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(win_${target} PROPERTIES
    LABELS "${T_LABELS};windows" TIMEOUT 600 RESOURCE_LOCK wine
    ENVIRONMENT "WINEPREFIX=${BREVRA_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
endfunction()
