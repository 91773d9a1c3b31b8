# qorb_test_timeout(TEST SECONDS): CTest's time-out of TEST, and the same number for the
# supervisor of its processes (QORB_TEST_TIMEOUT in its environment, tools/supervisor.py),
# which stops a run that hangs a little before CTest would, says where it was and lets it
# clear its prefix. Every test of the tree gets its time-out here, so that the two never
# differ; a supervisor that is given none keeps a deadline of an hour. A test that proves a
# deadline sets a short one itself, with its own time-out.
# A test listed in tests/test_costs.txt gets its time there as its COST: CTest starts the
# longest first when it has no times of its own yet (a fresh build), so that a long test
# started last does not keep every other core waiting at the end.
get_filename_component(qorb_test_costs "${CMAKE_CURRENT_LIST_DIR}/../tests/test_costs.txt" ABSOLUTE)
if(EXISTS "${qorb_test_costs}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${qorb_test_costs}")
  file(STRINGS "${qorb_test_costs}" qorb_cost_lines REGEX "^[^#]")
  foreach(line IN LISTS qorb_cost_lines)
    if(line MATCHES "^([^ ]+) +([0-9]+)$")
      set_property(GLOBAL PROPERTY "QORB_COST_${CMAKE_MATCH_1}" ${CMAKE_MATCH_2})
    endif()
  endforeach()
endif()

function(qorb_test_timeout test seconds)
  set_property(TEST ${test} PROPERTY TIMEOUT ${seconds})
  # A second call (a test that needs another time-out than its kind's) replaces the first.
  get_property(environment TEST ${test} PROPERTY ENVIRONMENT)
  list(FILTER environment EXCLUDE REGEX "^QORB_TEST_TIMEOUT=")
  list(APPEND environment "QORB_TEST_TIMEOUT=${seconds}")
  set_property(TEST ${test} PROPERTY ENVIRONMENT "${environment}")
  get_property(cost GLOBAL PROPERTY "QORB_COST_${test}")
  if(cost)
    set_property(TEST ${test} PROPERTY COST ${cost})
  endif()
endfunction()
