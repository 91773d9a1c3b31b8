# qorb_glob(out dir pattern...): file(GLOB CONFIGURE_DEPENDS) of the patterns below dir,
# whose own name is taken as it is: a folder name may hold "[", "*" or "?", which a
# pattern would read as its own.
# (CONFIGURE_DEPENDS where a build runs it; a script, tools/build.sh's check, has no build.)
function(qorb_glob out dir)
  set(depends)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(depends CONFIGURE_DEPENDS)
  endif()
  string(REGEX REPLACE "([[*?])" "[\\1]" literal "${dir}")
  set(patterns)
  foreach(pattern ${ARGN})
    list(APPEND patterns "${literal}/${pattern}")
  endforeach()
  file(GLOB found ${depends} ${patterns})
  set(${out} ${found} PARENT_SCOPE)
endfunction()
