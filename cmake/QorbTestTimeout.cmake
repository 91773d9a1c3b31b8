# qorb_test_timeout(TEST SECONDS): CTest's time-out of TEST, and the same number for its
# runner (QORB_TEST_TIMEOUT in its environment), which ends a Windows program that hangs a
# little before CTest would, shows what it printed and clears its prefix
# (tools/test-deadline.sh). Every test of the tree gets its time-out here, so that the two
# never differ; a runner that is given none keeps a deadline of an hour.
function(qorb_test_timeout test seconds)
  set_property(TEST ${test} PROPERTY TIMEOUT ${seconds})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QORB_TEST_TIMEOUT=${seconds}")
endfunction()
