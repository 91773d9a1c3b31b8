# qorb_test_timeout(TEST SECONDS): CTest's time-out of TEST, and the same number for the
# owner of its run (QORB_TEST_TIMEOUT in its environment, tools/run-owner.sh), which stops a
# run that hangs a little before CTest would, says where it was and lets it clear its
# prefix. Every test of the tree gets its time-out here, so that the two never differ; an
# owner that is given none keeps a deadline of an hour.
function(qorb_test_timeout test seconds)
  set_property(TEST ${test} PROPERTY TIMEOUT ${seconds})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QORB_TEST_TIMEOUT=${seconds}")
endfunction()
