# build/windows/dist/: everything a user copies onto a machine to use the driver (and the
# program that registers it, QORBRTDSimulatorRegister.exe, where it is built), in one
# folder. The driver DLL, its import library for Microsoft-compatible linkers
# (QORBRTDSimulator.lib) and, standing in for components a machine with the IVI shared
# components already has, the IVI-C session component, the IVI driver type library and
# the IVI Configuration Server; the public C header; the help file QORBRTDSimulator.chm
# (beside the DLL, where the registration's help folder names it); and in fallback_include/
# the VISA type header and the IVI-C header that the public header includes, for
# machines without them. They sit in a folder of their own so that they never shadow a
# platform's own headers: only a program built where those are missing puts it on its
# include path.
include(${CMAKE_CURRENT_LIST_DIR}/QorbImportLibrary.cmake)
set(QORB_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(QORB_DIST_FALLBACK_DIR ${QORB_DIST_DIR}/fallback_include)
set(dist_targets QORBRTDSimulator IviCShared_64 IviDriverTypeLib)
foreach(target IviConfigServerStandIn QORBRTDSimulatorRegister)
  if(TARGET ${target})
    list(APPEND dist_targets ${target})
  endif()
endforeach()
set(dist_files)
foreach(target ${dist_targets})
  list(APPEND dist_files $<TARGET_FILE:${target}>)
endforeach()
set(dist_header ${CMAKE_SOURCE_DIR}/capi/QORBRTDSimulator.h)
list(APPEND dist_files ${dist_header} ${QORB_IMPORT_LIBRARY} ${QORB_HELP_FILE})
set(fallback_headers ${CMAKE_SOURCE_DIR}/platform/ivi_c_headers/visatype.h
    ${CMAKE_SOURCE_DIR}/platform/ivi_c_headers/ivi.h)

# Staged again only when one of its files changed: a build with nothing to do leaves the
# folder alone, so tests and example runs that load its DLLs can run beside such a build.
set(dist_stamp ${CMAKE_BINARY_DIR}/CMakeFiles/qorb_dist.stamp)
add_custom_command(
  OUTPUT ${dist_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QORB_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QORB_DIST_FALLBACK_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${dist_files} ${QORB_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${fallback_headers} ${QORB_DIST_FALLBACK_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${dist_stamp}
  DEPENDS ${dist_targets} qorb_import_library qorb_help ${dist_files} ${fallback_headers}
  COMMENT "Staging dist/"
  VERBATIM)
add_custom_target(qorb_dist ALL DEPENDS ${dist_stamp})
