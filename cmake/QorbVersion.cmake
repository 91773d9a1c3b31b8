# The driver's version and publisher, read from its version block (resources/version.rc),
# which stays their one source: QORB_VERSION ("a.b.c.d"), QORB_PUBLISHER (CompanyName).
include(${CMAKE_CURRENT_LIST_DIR}/QorbVersionRead.cmake)
set(qorb_version_rc ${CMAKE_SOURCE_DIR}/resources/version.rc)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qorb_version_rc})
qorb_read_version(${qorb_version_rc} QORB_VERSION QORB_PUBLISHER)
# The next version in the third field, the one Windows Installer compares: the upgrade
# tests' second package is built with it.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$" qorb_version_parts ${QORB_VERSION})
math(EXPR qorb_next_build "${CMAKE_MATCH_3} + 1")
set(QORB_NEXT_VERSION ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${qorb_next_build}.${CMAKE_MATCH_4})
# Where the package and the upgrade tests' one are built (package/CMakeLists.txt).
set(QORB_PACKAGE ${CMAKE_BINARY_DIR}/package/QORBRTDSimulator-${QORB_VERSION}-x64.msi)
set(QORB_NEXT_PACKAGE
    ${CMAKE_BINARY_DIR}/package-build/upgrade/QORBRTDSimulator-${QORB_NEXT_VERSION}-x64.msi)
