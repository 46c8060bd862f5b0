cmake_minimum_required(VERSION 3.25)
# The Windows program and the Linux one, run with the same arguments and the
# same keys on standard input (no terminal, no console), must write the same
# bytes to standard output and standard error and end with the same status.
#   cmake -DON_WINDOWS=<emulator;program.exe> -DON_LINUX=<program> -DKEYS=<file or empty>
#         -DARGS=<arguments> -DOUTPUT=<prefix> -P same_output.cmake
# (-DPIPE=ON: the keys come through a pipe instead of the file itself.)
set(input INPUT_FILE /dev/null)
set(feed)
if(KEYS AND PIPE)
  set(feed COMMAND cat ${KEYS})
elseif(KEYS)
  set(input INPUT_FILE ${KEYS})
endif()
foreach(side ON_WINDOWS ON_LINUX)
  execute_process(${feed} COMMAND ${${side}} ${ARGS}
                  ${input}
                  OUTPUT_FILE ${OUTPUT}.${side}.out
                  ERROR_FILE ${OUTPUT}.${side}.err
                  RESULT_VARIABLE status_${side}
                  TIMEOUT 120)
endforeach()
if(NOT status_ON_WINDOWS STREQUAL status_ON_LINUX)
  file(READ ${OUTPUT}.ON_WINDOWS.err errors)
  message(FATAL_ERROR "asteroides ${ARGS}: status ${status_ON_WINDOWS} on Windows, "
                      "${status_ON_LINUX} on Linux\n${errors}")
endif()
foreach(stream out err)
  file(SHA256 ${OUTPUT}.ON_WINDOWS.${stream} windows)
  file(SHA256 ${OUTPUT}.ON_LINUX.${stream} linux)
  if(NOT windows STREQUAL linux)
    file(SIZE ${OUTPUT}.ON_WINDOWS.${stream} windowsSize)
    file(SIZE ${OUTPUT}.ON_LINUX.${stream} linuxSize)
    message(FATAL_ERROR "asteroides ${ARGS}: standard ${stream}put differs: "
                        "${windowsSize} bytes on Windows, ${linuxSize} on Linux "
                        "(kept in ${OUTPUT}.*.${stream})")
  endif()
endforeach()
file(SIZE ${OUTPUT}.ON_WINDOWS.out size)
file(REMOVE ${OUTPUT}.ON_WINDOWS.out ${OUTPUT}.ON_LINUX.out ${OUTPUT}.ON_WINDOWS.err ${OUTPUT}.ON_LINUX.err)
message(STATUS "asteroides ${ARGS}: the same ${size} bytes, status ${status_ON_LINUX}")
