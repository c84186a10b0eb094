# What the Windows build (cmake/mingw-w64-x86_64.cmake, scripts/windows.sh) adds to the
# others: wine runs what the build runs itself, each program's resources and the ZIP. Included
# right after project(); the library of the SDL machine's Windows pieces is defined in
# src/platform/, its tests in tests/.

# The build's own Windows programs (the icon renderer) and the tests run under wine, in a
# prefix of the build's own.
set(VELMORA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "The wine prefix that runs the build's programs")
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine.sh ${VELMORA_WINE_PREFIX})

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
