# cmake -P QorbPathCheck.cmake, with QORB_CHECK_DIR naming a folder that holds exactly a.c and
# b.c (tools/build.sh makes it below the checkout): CMake's own verdict on building below
# the checkout's folders. The build collects its sources as here (qorb_glob), and where a
# name's "[" and "]" make CMake's lists group or split the paths, two files come back as one
# list element, or a file as two, and configure fails half-way. Fails, saying so, there.
include(${CMAKE_CURRENT_LIST_DIR}/QorbGlob.cmake)
set(dir "$ENV{QORB_CHECK_DIR}")
qorb_glob(found "${dir}" *.c)
set(named 0)
foreach(file IN LISTS found)
  if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
    math(EXPR named "${named} + 1")
  endif()
endforeach()
list(LENGTH found count)
if(NOT count EQUAL 2 OR NOT named EQUAL 2)
  message(FATAL_ERROR "CMake's lists cannot hold the paths below this folder: two files found as ${count} list elements, ${named} of them naming a file")
endif()
