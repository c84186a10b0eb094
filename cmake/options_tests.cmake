# The command-line parser's table-driven tests; no display needed.
add_executable(velmora_options_tests tests/options/options_test.cpp)
target_link_libraries(velmora_options_tests PRIVATE velmora_options GTest::gtest_main)
gtest_discover_tests(velmora_options_tests TEST_PREFIX "options." DISCOVERY_TIMEOUT 60)
