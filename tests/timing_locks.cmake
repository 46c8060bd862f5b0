cmake_minimum_required(VERSION 3.25)
# Fails when a test that measures real time is registered without its lock:
# beside others of its kind, under the load they make, it would fail now and
# then. Reads the tests as ctest has them in the build BUILD.
#   cmake -DCTEST=... -DBUILD=... -DSUITE=native|browser -P timing_locks.cmake
#
# The timing tests by what they time, each kind with the lock (or RUN_SERIAL)
# it must hold: the kind, the lock, a regular expression over the test's name.
set(native
  # xterm or kitty on Xvfb, played with real key presses or photographed.
  "real terminal" real_terminal "^RealKeys[./]"
  "real terminal" real_terminal "^Xterm/"
  "real terminal" real_terminal "^Kitty/"
  # Tones heard against the frames that called them, and cut in time.
  "tones" real_time "^Sound\\."
  # Keys typed at set times, repeats joined by their gaps, a server's deadline.
  "keys in time" real_time "^KeySource\\."
  "keys in time" real_time "^JoinedInATerminal\\."
  "keys in time" real_time "^XServerKeys/StoppedServer\\."
  # A prompt start, with no answer to wait for.
  "a prompt start" real_time "^Choice\\.AutoWithoutAnswersStartsWithCellsPromptly$")
# Browser tests by name, once per engine, each engine's with its own lock.
set(browser "")
macro(browser_kind kind lock)
  foreach(name ${ARGN})
    foreach(engine Chromium Firefox WebKit)
      string(TOLOWER ${engine} suffix)
      if("${lock}" STREQUAL "RUN_SERIAL")
        list(APPEND browser "${kind}" RUN_SERIAL "^${engine}\\.${name}(\\W|$)")
      else()
        list(APPEND browser "${kind}" ${lock}_${suffix} "^${engine}\\.${name}(\\W|$)")
      endif()
    endforeach()
  endforeach()
endmacro()
# Keys, buttons and pads held for set times, frame by frame.
browser_kind("held for a time" browser_clock
  HeldKeyStaysHeldToItsRelease TwoKeysMakeTheChord ArrowsSteerAsWasd RepeatsAreIgnored
  BlurLetsEveryKeyGo TouchButtonsSteer TwoTouchesSteerDiagonally
  TwoFingersOnOneButtonHoldItTillBothLift LeavingThePageLetsTheTouchButtonsGo
  GamePadSteersAndFires GamePadInALaterSlotSteers KeysSteerByTheirPlaceOnAnyLayout)
# Tones heard against their frames; a page hidden for a second and a half.
browser_kind("tones" browser_clock SoundHasTheGamesTones)
browser_kind("hidden for a time" browser_clock HiddenPageStandsStill)
# Real time against the sleeps asked for: nothing beside it.
browser_kind("pace" RUN_SERIAL PaceIsTheSleepsAskedFor)

if(NOT DEFINED ${SUITE})
  message(FATAL_ERROR "SUITE is native or browser, not '${SUITE}'")
endif()
# Read from a folder of its own that includes the build's tests: ctest run in
# the build would write over the log of the run this test is part of.
set(reader ${BUILD}/Testing/timing_locks)
file(MAKE_DIRECTORY ${reader})
file(WRITE ${reader}/CTestTestfile.cmake "subdirs(\"${BUILD}\")\n")
execute_process(COMMAND ${CTEST} --show-only=json-v1 WORKING_DIRECTORY ${reader}
                OUTPUT_VARIABLE json RESULT_VARIABLE status)
file(REMOVE_RECURSE ${reader})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest --show-only=json-v1 failed in ${BUILD}")
endif()
string(JSON tests GET "${json}" tests)
string(JSON count LENGTH "${tests}")

set(problems "")
set(held "")  # the kinds that hold a test here
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON test GET "${tests}" ${i})
  string(JSON name GET "${test}" name)
  # What the test holds: its locks, and RUN_SERIAL when set.
  set(holds "")
  string(JSON properties ERROR_VARIABLE none GET "${test}" properties)
  if(NOT none)
    string(JSON n LENGTH "${properties}")
    if(n GREATER 0)
      math(EXPR lastProperty "${n} - 1")
      foreach(j RANGE ${lastProperty})
        string(JSON property GET "${properties}" ${j} name)
        if(property STREQUAL "RESOURCE_LOCK")
          string(JSON locks GET "${properties}" ${j} value)
          string(JSON m LENGTH "${locks}")
          math(EXPR lastLock "${m} - 1")
          foreach(k RANGE ${lastLock})
            string(JSON lock GET "${locks}" ${k})
            list(APPEND holds ${lock})
          endforeach()
        elseif(property STREQUAL "RUN_SERIAL")
          string(JSON serial GET "${properties}" ${j} value)
          if(serial)
            list(APPEND holds RUN_SERIAL)
          endif()
        endif()
      endforeach()
    endif()
  endif()
  set(entries ${${SUITE}})
  while(entries)
    list(POP_FRONT entries kind lock pattern)
    if(name MATCHES "${pattern}")
      list(APPEND held "${kind}")
      if(NOT lock IN_LIST holds)
        string(APPEND problems "\n  ${name} (${kind}) holds '${holds}', not ${lock}")
      endif()
    endif()
  endwhile()
endforeach()

# A kind that holds no test here has lost its tests to a rename.
set(entries ${${SUITE}})
while(entries)
  list(POP_FRONT entries kind lock pattern)
  if(NOT kind IN_LIST held)
    string(APPEND problems "\n  no test is of the kind '${kind}'")
  endif()
endwhile()
if(problems)
  message(FATAL_ERROR "timing tests without their locks:${problems}")
endif()
message(STATUS "${count} tests; every timing test holds its lock")
