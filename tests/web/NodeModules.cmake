cmake_minimum_required(VERSION 3.25)
# npm ci of SOURCE's package.json and lock, in BINARY; STAMP once it worked.
# Never fails the build: without the modules the browser tests say so and
# skip. --ignore-scripts: nothing is run at install, so nothing downloads a
# browser.
#   cmake -DNPM=... -DSOURCE=... -DBINARY=... -DSTAMP=... -P NodeModules.cmake
if(NOT NPM)
  message(WARNING "npm not found (Debian: apt-get install npm): the browser tests will skip")
  return()
endif()
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json DESTINATION ${BINARY})
file(REMOVE ${STAMP})
set(ENV{PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD} 1)
execute_process(COMMAND ${NPM} ci --ignore-scripts --no-audit --no-fund --fetch-retries=2
                WORKING_DIRECTORY ${BINARY}
                RESULT_VARIABLE status
                TIMEOUT 600)
if(NOT status EQUAL 0)
  message(WARNING "npm ci in ${BINARY} failed (${status}): the browser tests will skip until it works")
  return()
endif()
file(TOUCH ${STAMP})
