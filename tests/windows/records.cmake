cmake_minimum_required(VERSION 3.25)
# Records in the Windows program, LOCALAPPDATA a fresh folder for each case
# (tests/windows/local_app_data.sh sets it):
#   cmake -DRUN=<local_app_data.sh> -DPROGRAM=<asteroides.exe> -DON_LINUX=<asteroides>
#         -DKEYS=<docs/run.keys> -DSTATE=<scratch folder> -DCASE=<case> -P records.cmake
# Cases:
#   won: --records says there is none; a run that wins level 1 keeps
#     `record` and `record.keys`, the same as the Linux program keeps for the
#     same keys (byte for byte, the date aside), with its one line on
#     standard error; --records shows it.
#   untouched-corrupt, untouched-bare: with --no-records, a folder holding a
#     record that cannot be read (reading it would say so) and one with none
#     (keeping one would make it) are left as they were, and nothing is said.
#   unset: with no LOCALAPPDATA, the run says in one line that its level is
#     not kept; --records says there are none, with status 1.
file(REMOVE_RECURSE ${STATE})
file(MAKE_DIRECTORY ${STATE}/local ${STATE}/linux)
set(folder ${STATE}/local/asteroides)
string(REPLACE "/" "\\" windowsFolder "Z:${folder}")
set(empty ${STATE}/empty)
file(WRITE ${empty} "")

# Runs the program with LOCALAPPDATA `local` ("-": unset) and keys from
# `keys`, into out_<name> and err_<name> and status_<name>.
function(run name local keys)
  execute_process(COMMAND ${RUN} ${local} ${PROGRAM} ${ARGN}
                  INPUT_FILE ${keys}
                  OUTPUT_FILE ${STATE}/${name}.out
                  ERROR_FILE ${STATE}/${name}.err
                  RESULT_VARIABLE status
                  TIMEOUT 250)
  file(READ ${STATE}/${name}.out out)
  file(READ ${STATE}/${name}.err err)
  set(out_${name} "${out}" PARENT_SCOPE)
  set(err_${name} "${err}" PARENT_SCOPE)
  set(status_${name} "${status}" PARENT_SCOPE)
endfunction()

function(expect what got want)
  if(NOT "${got}" STREQUAL "${want}")
    message(FATAL_ERROR "${what}:\n  got  [${got}]\n  want [${want}]")
  endif()
endfunction()

# Every file in a folder and its bytes' digest, as one text.
function(listing folder into)
  file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
  list(SORT files)
  set(text "")
  foreach(file IN LISTS files)
    if(IS_DIRECTORY ${folder}/${file})
      string(APPEND text "${file}/\n")
    else()
      file(SHA256 ${folder}/${file} sum)
      string(APPEND text "${file} ${sum}\n")
    endif()
  endforeach()
  set(${into} "${text}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL won)
  run(before ${STATE}/local ${empty} --records)
  expect("--records before any run: status" "${status_before}" 0)
  expect("--records before any run" "${out_before}"
         "No record yet. Records are kept in ${windowsFolder}\\\n")
  expect("--records before any run: standard error" "${err_before}" "")
  if(EXISTS ${folder})
    message(FATAL_ERROR "--records made ${folder}")
  endif()

  run(won ${STATE}/local ${KEYS})
  expect("the winning run: status" "${status_won}" 0)
  expect("the winning run: standard error" "${err_won}"
         "asteroides: new record: level 1; watch it again with asteroides --replay ${windowsFolder}\\record.keys\n")
  string(FIND "${out_won}" "record" said)
  expect("the winning run's standard output mentions the record" "${said}" -1)

  # The same keys on Linux, XDG_STATE_HOME a folder of its own.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_STATE_HOME=${STATE}/linux ${ON_LINUX}
                  INPUT_FILE ${KEYS} OUTPUT_FILE ${STATE}/linux.out ERROR_VARIABLE linuxErr
                  RESULT_VARIABLE linuxStatus TIMEOUT 250)
  expect("the Linux run: status (${linuxErr})" "${linuxStatus}" 0)
  foreach(name record record.keys)
    if(NOT EXISTS ${folder}/${name})
      message(FATAL_ERROR "the winning run kept no ${folder}/${name}")
    endif()
  endforeach()
  file(SHA256 ${folder}/record.keys windowsKeys)
  file(SHA256 ${STATE}/linux/asteroides/record.keys linuxKeys)
  expect("record.keys, Windows's against Linux's" "${windowsKeys}" "${linuxKeys}")
  file(READ ${folder}/record windowsText)
  file(READ ${STATE}/linux/asteroides/record linuxText)
  string(REGEX MATCH "\ndate ([^\n]*)\n" dated "${windowsText}")
  set(date "${CMAKE_MATCH_1}")
  if(NOT date MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]Z$")
    message(FATAL_ERROR "the record's date is not a UTC time: [${date}]")
  endif()
  string(REGEX REPLACE "\ndate [^\n]*\n" "\ndate\n" windowsText "${windowsText}")
  string(REGEX REPLACE "\ndate [^\n]*\n" "\ndate\n" linuxText "${linuxText}")
  expect("the record's text, Windows's against Linux's, the date aside" "${windowsText}" "${linuxText}")

  run(after ${STATE}/local ${empty} --records)
  expect("--records after the run: status" "${status_after}" 0)
  expect("--records after the run" "${out_after}"
         "Record: level 1, reached ${date}\nIts run: ${windowsFolder}\\record.keys\nWatch it: asteroides --replay ${windowsFolder}\\record.keys\n")
  expect("--records after the run: standard error" "${err_after}" "")
elseif(CASE MATCHES "^untouched-(corrupt|bare)$")
  if(CASE STREQUAL untouched-corrupt)
    file(WRITE ${folder}/record "not a record\n")
  endif()
  listing(${STATE}/local before)
  run(none ${STATE}/local ${KEYS} --no-records)
  expect("--no-records: status" "${status_none}" 0)
  expect("--no-records: standard error" "${err_none}" "")
  listing(${STATE}/local after)
  expect("--no-records: the folder" "${after}" "${before}")
elseif(CASE STREQUAL unset)
  run(unset - ${KEYS})
  expect("no LOCALAPPDATA: status" "${status_unset}" 0)
  expect("no LOCALAPPDATA: standard error" "${err_unset}"
         "asteroides: level 1 is not kept as a record: LOCALAPPDATA names no folder\n")
  run(shown - ${empty} --records)
  expect("no LOCALAPPDATA, --records: status" "${status_shown}" 1)
  expect("no LOCALAPPDATA, --records" "${out_shown}" "")
  expect("no LOCALAPPDATA, --records: standard error" "${err_shown}"
         "asteroides: no records: LOCALAPPDATA names no folder\n")
else()
  message(FATAL_ERROR "no case ${CASE}")
endif()
message(STATUS "${CASE}: as it should be")
