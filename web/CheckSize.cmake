cmake_minimum_required(VERSION 3.25)
# Fails when the page is larger than MOST bytes, or than MOST_GZIPPED bytes
# once compressed with gzip -9.
#   cmake -DPAGE=... -DMOST=... -DMOST_GZIPPED=... -P CheckSize.cmake
file(SIZE ${PAGE} size)
set(gzipped ${PAGE}.gz-check)
execute_process(COMMAND gzip -9 -n -c ${PAGE} OUTPUT_FILE ${gzipped} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip -9 failed on ${PAGE}")
endif()
file(SIZE ${gzipped} gzipped_size)
file(REMOVE ${gzipped})
message(STATUS "${PAGE}: ${size} bytes, ${gzipped_size} with gzip -9")
if(size GREATER MOST)
  message(FATAL_ERROR "the page is ${size} bytes, more than ${MOST}")
endif()
if(gzipped_size GREATER MOST_GZIPPED)
  message(FATAL_ERROR "the page is ${gzipped_size} bytes with gzip -9, more than ${MOST_GZIPPED}")
endif()
