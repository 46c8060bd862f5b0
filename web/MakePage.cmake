cmake_minimum_required(VERSION 3.25)
# Makes the one page: the template with the program's script and the page's
# own put in place of @GAME_JS@ and @PAGE_JS@.
#   cmake -DNODE=... -DMINIFIER=... -DTEMPLATE=... -DPAGE_JS=... -DGAME_JS=... -DOUTPUT=... -P MakePage.cmake

# The minifier finds acorn, Debian's, through NODE_PATH.
if(NOT DEFINED ENV{NODE_PATH})
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
execute_process(COMMAND ${NODE} ${MINIFIER} ${PAGE_JS} minifyWhitespace
                OUTPUT_VARIABLE page_js RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR page_js STREQUAL "")
  message(FATAL_ERROR "minifying ${PAGE_JS} failed (${status})")
endif()
file(READ ${GAME_JS} game_js)
file(READ ${TEMPLATE} page)

# A script that said </script would end its element early.
foreach(script game_js page_js)
  string(TOLOWER "${${script}}" lower)
  string(FIND "${lower}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${script} holds </script")
  endif()
endforeach()

string(STRIP "${page_js}" page_js)
string(STRIP "${game_js}" game_js)
string(REPLACE "@GAME_JS@" "${game_js}" page "${page}")
string(REPLACE "@PAGE_JS@" "${page_js}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
file(SIZE ${OUTPUT} size)
message(STATUS "${OUTPUT}: ${size} bytes")
