cmake_minimum_required(VERSION 3.25)
# A run the program cannot give is refused in one line on standard error,
# with status 2 and nothing on standard output.
#   cmake -DPROGRAM=<emulator;program> -DARGS=<arguments> [-DNO_FILE=<file the
#         refusal must not leave>] -P refused.cmake
execute_process(COMMAND ${PROGRAM} ${ARGS}
                INPUT_FILE /dev/null
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err
                RESULT_VARIABLE status
                TIMEOUT 60)
string(REGEX MATCHALL "\n" ends "${err}")
list(LENGTH ends lines)
if(NOT status EQUAL 2 OR NOT lines EQUAL 1 OR NOT err MATCHES "^asteroides: .*\n$" OR NOT out STREQUAL "")
  message(FATAL_ERROR "asteroides ${ARGS}: status ${status}, ${lines} lines on standard error:\n"
                      "${err}\nstandard output: ${out}")
endif()
if(NO_FILE AND EXISTS ${NO_FILE})
  file(REMOVE ${NO_FILE})
  message(FATAL_ERROR "asteroides ${ARGS}: refused, but ${NO_FILE} was made")
endif()
message(STATUS "asteroides ${ARGS}: ${err}")
