# Run after a test executable is built: writes the list of its cases
# (GoogleTest's --gtest_list_tests) to OUT, for add_suites.cmake.
#
# -D EXE=… -D OUT=… -D TIMEOUT=…
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${EXE} --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT ${TIMEOUT})
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${errors}")
endif()
file(WRITE ${OUT} "${listing}")
