# ninja reads the compilers' dependency files itself, and its reader cuts a name at an
# apostrophe, an "&" and other characters a folder name may hold: every header dependency of
# a checkout below such a folder became a file that never exists, so each build rebuilt all.
# Below such a folder each compile goes through tools/ninja-depfile.sh, which writes those
# names relative to the build folder; elsewhere the compilers' own files stand as they are.
# Included before any target is declared (a target takes its launcher when declared).
set(QORB_DEPFILE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../tools/ninja-depfile.sh)
function(qorb_readable_depfiles)
  if(NOT CMAKE_GENERATOR MATCHES "Ninja")
    return()
  endif()
  # What ninja reads whole: these, non-ASCII letters, and blank, "#" and "$" (escaped).
  string(REGEX REPLACE "[][A-Za-z0-9+,/_:.~(){}%=@! #$-]" "" rest "${CMAKE_SOURCE_DIR}${CMAKE_BINARY_DIR}")
  if(NOT rest MATCHES "[\t -~]")
    return()
  endif()
  foreach(lang C CXX)
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${QORB_DEPFILE_SCRIPT}
        ${CMAKE_${lang}_COMPILER_LAUNCHER} PARENT_SCOPE)
  endforeach()
endfunction()
qorb_readable_depfiles()

