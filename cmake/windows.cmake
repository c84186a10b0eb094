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
  foreach(program_and_description
      "velmora|English edition, strict number entry"
      "velmora-nl|Dutch edition, strict number entry"
      "velmora-lenient|English edition, lenient number entry"
      "velmora-lenient-nl|Dutch edition, lenient number entry")
    string(REPLACE "|" ";" fields "${program_and_description}")
    list(GET fields 0 program)
    list(GET fields 1 description)
    if(TARGET ${program})
      velmora_windows_program(${program} "${description}")
    endif()
  endforeach()
  if(VELMORA_TESTS)
    add_executable(velmora_windows_tests ${CMAKE_SOURCE_DIR}/tests/windows/windows_test.cpp)
    target_link_libraries(velmora_windows_tests PRIVATE velmora_windows GTest::gtest_main)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmora_windows_tree_read)

# The Windows pieces of the SDL machine, and their tests on Windows itself.
add_library(velmora_windows STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/platform/sdl/sdl_system_windows.cpp)
target_include_directories(velmora_windows PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src)
target_link_libraries(velmora_windows PUBLIC shell32 ole32)

# Each program's resources: the icon, the manifest (per-monitor DPI awareness) and the version.
# A windowed program: Windows opens no console for it; it prints to the one it was started
# from (useStartingConsole).
function(velmora_windows_program name description)
  set(PROGRAM ${name})
  set(DESCRIPTION ${description})
  set(ICON ${CMAKE_BINARY_DIR}/icons/velmora.ico)
  set(MANIFEST ${CMAKE_BINARY_DIR}/windows/${name}.manifest)
  string(REPLACE "." "," VERSION_COMMAS "${PROJECT_VERSION}.0")
  configure_file(${CMAKE_SOURCE_DIR}/data/windows/velmora.manifest.in ${MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/data/windows/velmora.rc.in
                 ${CMAKE_BINARY_DIR}/windows/${name}.rc @ONLY)
  set_source_files_properties(${CMAKE_BINARY_DIR}/windows/${name}.rc PROPERTIES
    OBJECT_DEPENDS "${ICON};${MANIFEST}")
  target_sources(${name} PRIVATE ${CMAKE_BINARY_DIR}/windows/${name}.rc)
  add_dependencies(${name} velmora_icons)
  set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE TRUE)
endfunction()

# velmora-<version>-windows-x64.zip: the four programs, the README for Windows users, Velmora's
# licence and those of the libraries inside the programs. Called by cmake/install.cmake in
# place of the desktop's install tree.
function(velmora_windows_install programs)
  install(TARGETS ${programs} RUNTIME DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/data/windows/README.txt DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/data/copyright DESTINATION . RENAME copyright.txt)
  install(DIRECTORY ${VELMORA_WINDOWS_LIBRARIES}/licences/ DESTINATION licences)
  set(CPACK_PACKAGE_NAME velmora PARENT_SCOPE)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION} PARENT_SCOPE)
  set(CPACK_SYSTEM_NAME windows-x64 PARENT_SCOPE)
  set(CPACK_GENERATOR ZIP PARENT_SCOPE)
  set(CPACK_STRIP_FILES ON PARENT_SCOPE)
  # The programs in a folder of their own when the ZIP is unpacked.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON PARENT_SCOPE)
endfunction()
