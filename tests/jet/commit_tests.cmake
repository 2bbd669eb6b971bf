# Tests of the commit and lock machinery: rollback journal, file system seam,
# file lock. Included from this folder's CMakeLists.txt.

add_executable(jet_journal_tests page/journal_test.cpp)
target_link_libraries(jet_journal_tests PRIVATE lorvanta_jet_testing GTest::gtest_main)
gtest_discover_tests(jet_journal_tests DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${LORVANTA_TEST_ENV}")

add_executable(jet_file_lock_tests page/file_lock_test.cpp)
target_link_libraries(jet_file_lock_tests PRIVATE lorvanta_jet GTest::gtest_main)
gtest_discover_tests(jet_file_lock_tests DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${LORVANTA_TEST_ENV}")
