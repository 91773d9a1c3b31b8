# build/windows/dist/: everything a user copies onto a machine to use the driver, in
# one folder. The driver DLL and, standing in for components a machine with the IVI
# shared components already has, the IVI-C session component, the IVI driver type
# library and the IVI Configuration Server; and the public C header.
set(QORB_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(dist_targets QORBRTDSimulator IviCShared_64 IviDriverTypeLib)
foreach(target IviConfigServerStandIn)
  if(TARGET ${target})
    list(APPEND dist_targets ${target})
  endif()
endforeach()
set(dist_files)
foreach(target ${dist_targets})
  list(APPEND dist_files $<TARGET_FILE:${target}>)
endforeach()
file(GLOB dist_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/capi/QORBRTDSimulator.h)
list(APPEND dist_files ${dist_headers})

add_custom_target(qorb_dist ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QORB_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QORB_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${dist_files} ${QORB_DIST_DIR}
  DEPENDS ${dist_targets} ${dist_headers}
  COMMENT "Staging dist/"
  VERBATIM)
