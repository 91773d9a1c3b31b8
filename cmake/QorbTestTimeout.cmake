# qorb_test_timeout(TEST SECONDS): CTest's time-out of TEST, and the same number for the
# supervisor of its processes (QORB_TEST_TIMEOUT in its environment, tools/supervisor.py),
# which stops a run that hangs a little before CTest would, says where it was and lets it
# clear its prefix. Every test of the tree gets its time-out here, so that the two never
# differ; a supervisor that is given none keeps a deadline of an hour. A test that proves a
# deadline sets a short one itself, with its own time-out.
function(qorb_test_timeout test seconds)
  set_property(TEST ${test} PROPERTY TIMEOUT ${seconds})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QORB_TEST_TIMEOUT=${seconds}")
endfunction()
