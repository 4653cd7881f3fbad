# Runs one Windows test program under Wine (brevra_wine_test in wine_tests.cmake): its output
# goes to files (Wine's background services can hold a pipe open, and CTest reads the test's
# output through one), which are then shown; the test fails when the program does, or when it
# has not ended after TIMEOUT seconds.
#
#   cmake -DWINE=... -DPROGRAM=... -DOUT=<log stem> -DTIMEOUT=<s> [-DARGS=a;b] -P run_wine_test.cmake
execute_process(COMMAND ${WINE} ${PROGRAM} ${ARGS}
  RESULT_VARIABLE rc OUTPUT_FILE ${OUT}.log ERROR_FILE ${OUT}.err TIMEOUT ${TIMEOUT})
file(READ ${OUT}.log said)
file(READ ${OUT}.err complained)
message("${said}")
if(complained)
  message("${complained}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} under Wine: ${rc}")
endif()
