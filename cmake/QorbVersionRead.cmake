# qorb_read_version(RC VERSION_VAR PUBLISHER_VAR): the version ("a.b.c.d") and CompanyName
# of the version block RC. Windows Installer compares only the first three fields of a
# version, so a fourth field other than 0 is refused: two builds that differ only there
# would be two products it cannot order, installed side by side on the same files, each
# one's uninstall taking the other's registration away. Raise the third field instead.
function(qorb_read_version rc version_var publisher_var)
  file(STRINGS ${rc} version_line REGEX "^#define QORB_VERSION_TEXT ")
  file(STRINGS ${rc} company_line REGEX "VALUE \"CompanyName\"")
  if(NOT version_line MATCHES "\"([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)\"")
    message(FATAL_ERROR "${rc}: no QORB_VERSION_TEXT \"a.b.c.d\"")
  endif()
  set(version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4})
  if(NOT CMAKE_MATCH_4 EQUAL 0)
    message(FATAL_ERROR "${rc}: version ${version}: the fourth field must be 0; Windows "
            "Installer compares only the first three, so raise the third")
  endif()
  if(NOT company_line MATCHES "\"CompanyName\", *\"([^\"]+)\"")
    message(FATAL_ERROR "${rc}: no CompanyName value")
  endif()
  set(${version_var} ${version} PARENT_SCOPE)
  set(${publisher_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
