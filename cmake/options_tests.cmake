# The command-line parser's table-driven tests; no display needed.
add_executable(velmora_options_tests tests/options/options_test.cpp)
target_link_libraries(velmora_options_tests PRIVATE velmora_options GTest::gtest_main)
velmora_gtests(velmora_options_tests "options.")
