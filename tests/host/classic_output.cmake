cmake_minimum_required(VERSION 3.25)
# The terminal program's classic output for a recording on standard input
# (no terminal: one byte a frame, the whole frame every time) must be byte
# for byte what it was: its SHA-256 is fixed.
#   cmake -DPROGRAM=... -DKEYS=... -DSHA256=... -DOUTPUT=... -P classic_output.cmake
execute_process(COMMAND ${PROGRAM}
                INPUT_FILE ${KEYS}
                OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE status
                TIMEOUT 280)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} < ${KEYS} ended with ${status}, not 0")
endif()
file(SIZE ${OUTPUT} size)
file(SHA256 ${OUTPUT} sum)
if(NOT sum STREQUAL SHA256)
  message(FATAL_ERROR "${PROGRAM} < ${KEYS} wrote ${size} bytes with SHA-256 ${sum}, "
                      "not ${SHA256}; the output is kept in ${OUTPUT}")
endif()
file(REMOVE ${OUTPUT})
message(STATUS "${size} bytes, SHA-256 ${sum}")
