# fogliame-snapshot.exe under Wine draws the demo's first frame at 800 x 600; it must match the
# golden picture within the Linux test's tolerance. Wine's output goes to a file.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${WINE} ${SNAPSHOT} --out ${OUT}/first_frame.png --width 800
                        --height 600
  WORKING_DIRECTORY ${BIN} RESULT_VARIABLE rc OUTPUT_FILE ${OUT}/snapshot.log
  ERROR_FILE ${OUT}/snapshot.err TIMEOUT 120)
if(NOT rc EQUAL 0)
  file(READ ${OUT}/snapshot.err err)
  message(FATAL_ERROR "fogliame-snapshot.exe failed (${rc}): ${err}")
endif()
execute_process(COMMAND ${WINE} ${COMPARE} ${OUT}/first_frame.png ${GOLDEN} --tolerance 8
                        --max-fraction 0.002 --diff ${OUT}/first_frame.diff.png
  RESULT_VARIABLE rc OUTPUT_FILE ${OUT}/compare.log ERROR_FILE ${OUT}/compare.err TIMEOUT 120)
file(READ ${OUT}/compare.log said)
message(STATUS "${said}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Windows snapshot differs from the golden picture: ${OUT}")
endif()
