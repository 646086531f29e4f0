# Read by ctest after the discovered tests: SROM_TEST_TIMEOUT in ctest's
# environment replaces every test's time limit (the end-to-end tests run
# many times slower under a memory checker).
if(DEFINED ENV{SROM_TEST_TIMEOUT} AND DEFINED srom_tests_TESTS)
  set_tests_properties(${srom_tests_TESTS} PROPERTIES TIMEOUT "$ENV{SROM_TEST_TIMEOUT}")
endif()
