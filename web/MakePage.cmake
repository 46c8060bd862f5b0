cmake_minimum_required(VERSION 3.25)
# Makes the one page: the template with the program's script and the page's
# own put in place of @GAME_JS@ and @PAGE_JS@, and the icon (a PNG file) in
# place of @ICON@; and the site's page (SITE_OUTPUT), the same with the links
# to its manifest and icon in place of @SITE@.
#   cmake -DNODE=... -DMINIFIER=... -DTEMPLATE=... -DPAGE_JS=... -DGAME_JS=...
#         -DICON=... -DOUTPUT=... -DSITE_OUTPUT=... -P MakePage.cmake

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

execute_process(COMMAND ${NODE} -e "process.stdout.write(require('fs').readFileSync(process.argv[1]).toString('base64'))" ${ICON}
                OUTPUT_VARIABLE icon RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR icon STREQUAL "")
  message(FATAL_ERROR "reading the icon ${ICON} failed (${status})")
endif()

string(STRIP "${page_js}" page_js)
string(STRIP "${game_js}" game_js)
string(REPLACE "@ICON@" "${icon}" page "${page}")
string(REPLACE "@SITE@\n" "<link rel=\"manifest\" href=\"manifest.webmanifest\">\n<link rel=\"apple-touch-icon\" href=\"icon-192.png\">\n" site "${page}")
string(REPLACE "@SITE@\n" "" page "${page}")
foreach(out page site)
  string(REPLACE "@GAME_JS@" "${game_js}" ${out} "${${out}}")
  string(REPLACE "@PAGE_JS@" "${page_js}" ${out} "${${out}}")
endforeach()
file(WRITE ${OUTPUT} "${page}")
file(WRITE ${SITE_OUTPUT} "${site}")
file(SIZE ${OUTPUT} size)
message(STATUS "${OUTPUT}: ${size} bytes")
