# What the Windows build (cmake/mingw-w64-x86_64.cmake, scripts/windows.sh) adds to the
# others: wine runs what the build runs itself, the programs' Windows pieces, and the tests
# that run under wine. Included right after project(); the rest runs once the whole tree is
# read.

# The build's own Windows programs (the icon renderer) and the tests run under wine, in a
# prefix of the build's own.
set(VELMORA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "The wine prefix that runs the build's programs")
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine.sh ${VELMORA_WINE_PREFIX})

function(velmora_windows_tree_read)
  # The window's key translation and sound clock, on SDL's own types, also in a build of the
  # logic alone.
  if(VELMORA_TESTS AND NOT TARGET velmora_sdl_tests)
    find_package(SDL2 REQUIRED)
    file(GLOB sdl_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/sdl/*_test.cpp)
    add_executable(velmora_sdl_tests ${sdl_tests} ${CMAKE_SOURCE_DIR}/src/platform/sdl/sdl_keys.cpp)
    target_include_directories(velmora_sdl_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(velmora_sdl_tests PRIVATE SDL2::SDL2 GTest::gtest_main)
  endif()
  if(VELMORA_TESTS)
    add_executable(velmora_windows_tests ${CMAKE_SOURCE_DIR}/tests/windows/windows_test.cpp)
    target_link_libraries(velmora_windows_tests PRIVATE velmora_windows GTest::gtest_main)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmora_windows_tree_read)

# The Windows pieces of the SDL machine, and their tests on Windows itself.
add_library(velmora_windows STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/platform/sdl/sdl_windows.cpp)
target_include_directories(velmora_windows PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src)
target_link_libraries(velmora_windows PUBLIC shell32 ole32)
