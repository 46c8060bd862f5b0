cmake_minimum_required(VERSION 3.25)
# Builds tests/probe/framedump in the native build (NATIVE), where that build
# has it: it needs GoogleTest. Without it the browser tests say so and skip.
#   cmake -DNATIVE=... -P Framedump.cmake
if(NOT EXISTS ${NATIVE}/tests/CMakeFiles/framedump.dir)
  message(STATUS "The native build has no framedump (no GoogleTest?): the browser tests will skip")
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${NATIVE} --target framedump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building framedump in ${NATIVE} failed")
endif()
