# The portable extended-precision arithmetic on its own: its tests (long double is the oracle
# where it has the x87 format), the long differential run of scripts/differential.sh and a
# benchmark of the chase step. Needs nothing but GoogleTest, so it also builds for other targets.
set(extended_root ${CMAKE_CURRENT_LIST_DIR}/..)
if(VELMORA_TESTS)
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  include(GoogleTest)
  add_executable(velmora_extended_tests ${extended_root}/tests/extended/extended_test.cpp
    ${extended_root}/src/services/extended.cpp)
  target_include_directories(velmora_extended_tests PRIVATE ${extended_root}/src)
  target_link_libraries(velmora_extended_tests PRIVATE GTest::gtest_main)
  gtest_discover_tests(velmora_extended_tests TEST_PREFIX "extended." DISCOVERY_TIMEOUT 60)

  add_executable(velmora_differential ${extended_root}/tests/extended/differential.cpp
    ${extended_root}/src/services/extended.cpp)
  target_include_directories(velmora_differential PRIVATE ${extended_root}/src)
  target_link_libraries(velmora_differential PRIVATE Threads::Threads)
endif()
# The benchmark glob of the main CMakeLists.txt may have made it already, as extended_bench.
if(VELMORA_BENCHMARKS AND NOT TARGET extended_bench)
  find_package(benchmark REQUIRED)
  add_executable(velmora_extended_bench ${extended_root}/bench/extended_bench.cpp
    ${extended_root}/src/services/extended.cpp)
  target_include_directories(velmora_extended_bench PRIVATE ${extended_root}/src)
  target_link_libraries(velmora_extended_bench PRIVATE benchmark::benchmark)
endif()
