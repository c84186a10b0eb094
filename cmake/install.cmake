# Everything around the four programs that a desktop expects: the icon, desktop entries,
# AppStream metainfo, the manual page, the install tree and the Debian package.
include(GNUInstallDirs)

# The icon: rendered at build time by the program's own line drawing (tools/render_icons.cpp).
# A build of the logic alone makes the renderer only when asked (the browser edition's icons).
if(VELMORA_PROGRAMS)
  add_executable(velmora_render_icons tools/render_icons.cpp)
elseif(PNG_FOUND)
  add_executable(velmora_render_icons EXCLUDE_FROM_ALL tools/render_icons.cpp)
endif()
if(TARGET velmora_render_icons)
  target_link_libraries(velmora_render_icons PRIVATE velmora_services velmora_virtual PNG::PNG)
endif()

# The rest belongs to the programs with their window; a build of the logic alone has none.
if(NOT VELMORA_PROGRAMS)
  return()
endif()

set(VELMORA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files)
foreach(size ${VELMORA_ICON_SIZES})
  list(APPEND icon_files ${icon_dir}/${size}x${size}/velmora.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files} ${icon_dir}/velmora.ico ${icon_dir}/window_icon.h
    ${icon_dir}/window_icon.cpp
  COMMAND velmora_render_icons ${icon_dir}
  DEPENDS velmora_render_icons
  COMMENT "Rendering the icon")
add_custom_target(velmora_icons ALL DEPENDS ${icon_files})
# The same chase image for the window to show (SDL_SetWindowIcon).
add_library(velmora_window_icon STATIC ${icon_dir}/window_icon.cpp)
target_include_directories(velmora_window_icon PUBLIC ${icon_dir})
if(WIN32)
  # A ZIP for Windows (cmake/windows.cmake) in place of the desktop's install tree and package.
  velmora_windows_install("${VELMORA_PROGRAM_NAMES}")
  include(CPack)
  return()
endif()

# The manual page and the package's changelog, compressed as Debian wants them: -n keeps the
# name and time out, so that the same sources give the same bytes. The page is in section 1,
# the user's commands, with the programs in bin and the package in the section education.
find_program(GZIP gzip REQUIRED)
set(data_dir ${CMAKE_SOURCE_DIR}/data)
set(manual_page velmora.1)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/${manual_page}.gz
  COMMAND ${GZIP} -9nc ${data_dir}/${manual_page} > ${CMAKE_BINARY_DIR}/${manual_page}.gz
  DEPENDS ${data_dir}/${manual_page}
  COMMENT "Compressing the manual page")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND ${GZIP} -9nc ${data_dir}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${data_dir}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(velmora_documents ALL
  DEPENDS ${CMAKE_BINARY_DIR}/${manual_page}.gz ${CMAKE_BINARY_DIR}/changelog.gz)

# The install tree. The programs go to bin, the place the desktop entries' Exec finds them
# on PATH; everything else is where the freedesktop and Debian conventions look.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS ${VELMORA_PROGRAM_NAMES} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Each program's menu entry, named as the program table names it.
foreach(program IN LISTS VELMORA_PROGRAM_NAMES)
  velmora_program_row(${program})
  set(entry ${CMAKE_BINARY_DIR}/applications/${program}.desktop)
  configure_file(${data_dir}/${program}.desktop.in ${entry} @ONLY)
  install(FILES ${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()
foreach(size ${VELMORA_ICON_SIZES})
  install(FILES ${icon_dir}/${size}x${size}/velmora.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${data_dir}/io.github.velmora.velmora.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# One page covers the four programs, under the first one's name; the others' names lead to it.
install(FILES ${CMAKE_BINARY_DIR}/${manual_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
list(SUBLIST VELMORA_PROGRAM_NAMES 1 -1 other_programs)
foreach(program IN LISTS other_programs)
  install(CODE "
    set(page \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/${program}.1.gz\")
    message(STATUS \"Installing: \${page}\")
    file(CREATE_LINK ${manual_page}.gz \${page} SYMBOLIC)")
endforeach()
install(FILES ${data_dir}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)

# cpack -G DEB: velmora_<version>_<arch>.deb, its dependencies found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <velmora@users.noreply.github.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ring of points chasing each other in spirals")
set(CPACK_PACKAGE_DESCRIPTION
  "Velmora shows the pursuit problem: a ring of points in which every point
chases its next neighbour, the last one chasing the first, so that the
ring shrinks and turns and every point runs along a spiral. It draws image
after image on a 640 x 480 screen in 16 colours, with square-wave tunes;
a few keys switch what the images show.
Four programs: velmora and velmora-nl (English and Dutch) refuse a line
that is not exactly one number, velmora-lenient and velmora-lenient-nl
read the number a line begins with.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/velmora/velmora)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A demonstration to learn from, as its menu entries' categories (Education, Math) say; Debian's
# section games would want the programs in /usr/games and the manual page in section 6.
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The times of the package's files and archives: SOURCE_DATE_EPOCH where the packager gives it,
# else the changelog's latest entry (as dpkg takes it), so that the same sources give the same
# package at any time.
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(DPKG_PARSECHANGELOG)
  execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${data_dir}/changelog -STimestamp
    OUTPUT_VARIABLE CPACK_VELMORA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${data_dir}/changelog)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)
endif()
include(CPack)
