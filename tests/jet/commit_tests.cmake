# Tests of the commit and lock machinery: rollback journal, file system seam,
# file lock. Included from this folder's CMakeLists.txt.

# A file system in memory that models what survives a crash, and a wrapper that
# fails, tears or stops at the k-th operation: for any fault test of a commit.
add_library(jet_fault_file_system STATIC memory_file_system.cpp fault_file_system.cpp)
target_link_libraries(jet_fault_file_system PUBLIC lorvanta_jet)

add_executable(jet_journal_tests page/journal_test.cpp)
target_link_libraries(jet_journal_tests PRIVATE jet_fault_file_system GTest::gtest_main)
gtest_discover_tests(jet_journal_tests DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${LORVANTA_TEST_ENV}")

add_executable(jet_file_lock_tests page/file_lock_test.cpp)
target_link_libraries(jet_file_lock_tests PRIVATE lorvanta_jet GTest::gtest_main)
gtest_discover_tests(jet_file_lock_tests DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${LORVANTA_TEST_ENV}")
