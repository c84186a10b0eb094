# The portable extended-precision arithmetic on its own: its tests (long double is the oracle
# where it has the x87 format, recorded x87 results everywhere) and the driver of the long
# differential run, scripts/differential.sh. The benchmark of the chase step is
# bench/extended_bench.cpp.
add_executable(velmora_extended_tests tests/extended/extended_test.cpp)
target_link_libraries(velmora_extended_tests PRIVATE velmora_services GTest::gtest_main)
velmora_gtests(velmora_extended_tests "extended.")

add_executable(velmora_differential tests/extended/differential.cpp)
target_link_libraries(velmora_differential PRIVATE velmora_services Threads::Threads)
