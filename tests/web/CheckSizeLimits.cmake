cmake_minimum_required(VERSION 3.25)
# The page's size check, fed pages at and over each of its limits: a page
# over either fails the build, one at both passes.
#   cmake -DCHECK=web/CheckSize.cmake -DSCRATCH=DIR -P CheckSizeLimits.cmake
set(most 65536)
set(mostGzipped 28672)
file(MAKE_DIRECTORY ${SCRATCH})

# `length` bytes: of one letter over and over (gzip makes them almost
# nothing), or of random letters and digits (gzip leaves about three
# quarters of them).
function(page name length kind)
  if(kind STREQUAL "same")
    string(REPEAT "a" ${length} text)
  else()
    string(RANDOM LENGTH ${length} RANDOM_SEED 7 text)
  endif()
  file(WRITE ${SCRATCH}/${name} "${text}")
endfunction()

page(raw-at-limit.html ${most} same)
page(raw-over.html 65537 same)
page(gzipped-over.html 48000 random)
page(gzipped-within.html 20000 random)

set(problems "")
foreach(case "raw-at-limit.html;pass" "raw-over.html;fail" "gzipped-over.html;fail"
             "gzipped-within.html;pass")
  list(GET case 0 name)
  list(GET case 1 want)
  execute_process(COMMAND ${CMAKE_COMMAND} -DPAGE=${SCRATCH}/${name} -DMOST=${most}
                          -DMOST_GZIPPED=${mostGzipped} -P ${CHECK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(status EQUAL 0)
    set(got pass)
  else()
    set(got fail)
  endif()
  if(NOT got STREQUAL want)
    string(APPEND problems "\n  ${name}: should ${want}, but did ${got}: ${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
if(problems)
  message(FATAL_ERROR "the size check:${problems}")
endif()
