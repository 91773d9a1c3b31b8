# cmake -DSOURCE_DIR=<tree> -DWORK=<folder> -P generated_scripts_test.cmake
# The scripts the Windows build generates (wine-test.sh, wine-run.sh) configured for a tree
# in folders named as users name them, and run there: each must hand its tools the paths
# whole, and no part of a name may run as a command. Stand-ins for the tools print what
# they got.
cmake_minimum_required(VERSION 3.20)
include(${SOURCE_DIR}/cmake/QorbShell.cmake)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/folder_names.txt lines ENCODING UTF-8)
set(names)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^#")
    string(REPLACE "\\n" "\n" line "${line}")
    string(REPLACE "\\t" "\t" line "${line}")
    list(APPEND names "${line}")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
set(stub [=[#!/bin/sh
printf '%s\n' "${0##*/}"
printf '[%s]\n' "$@"
if [ -n "${WINEPREFIX+set}" ]; then printf 'WINEPREFIX=[%s]\n' "$WINEPREFIX"; fi
]=])
set(arguments "program.exe" "an argument's \"words\" & $HOME")
set(failures 0)
set(case 0)
foreach(name IN LISTS names)
  math(EXPR case "${case} + 1")
  set(tree "${WORK}/${case}/${name}")
  foreach(tool test-prefix.sh wine-program.sh wine-prefix.sh)
    file(WRITE "${tree}/tools/${tool}" "${stub}")
    file(CHMOD "${tree}/tools/${tool}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endforeach()
  qorb_configure_script(${SOURCE_DIR}/tools/wine-test.sh.in "${tree}/build/wine-test.sh"
                        SOURCE_DIR "${tree}" TEST_PREFIXES "${tree}/build/test-prefixes")
  qorb_configure_script(${SOURCE_DIR}/tools/wine-run.sh.in "${tree}/build/wine-run.sh"
                        SOURCE_DIR "${tree}" WINEPREFIX "${tree}/build/wineprefix")

  set(expected_args "[program.exe]\n[an argument's \"words\" & $HOME]\n")
  set(expected_test "test-prefix.sh\n[${tree}/build/test-prefixes]\n[${tree}/tools/wine-program.sh]\n${expected_args}")
  set(expected_run "wine-prefix.sh\n[ensure]\n[--own]\nWINEPREFIX=[${tree}/build/wineprefix]\n")
  string(APPEND expected_run "wine-program.sh\n${expected_args}WINEPREFIX=[${tree}/build/wineprefix]\n")
  foreach(script test run)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env --unset=WINEPREFIX "${tree}/build/wine-${script}.sh" ${arguments}
      WORKING_DIRECTORY "${WORK}"
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out STREQUAL expected_${script})
      message(SEND_ERROR "wine-${script}.sh in the folder \"${name}\" exited ${rc}\n"
                         "expected:\n${expected_${script}}got:\n${out}${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
  if(EXISTS "${WORK}/injected")
    message(SEND_ERROR "a part of the folder name \"${name}\" ran as a command")
    file(REMOVE "${WORK}/injected")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

list(LENGTH names count)
if(failures EQUAL 0)
  message(STATUS "generated scripts: passed in ${count} folders")
  file(REMOVE_RECURSE "${WORK}")
endif()
