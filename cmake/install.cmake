# Everything around the four programs that a desktop expects: the command-line parser with
# the version, the icon, desktop entries, AppStream metainfo, the manual page, the install
# tree and the Debian package.
include(GNUInstallDirs)

if(NOT PROJECT_VERSION)
  message(FATAL_ERROR "project() needs a VERSION: --version and the package show it")
endif()

# One parser for the four programs; pure, so that its tests need no machine.
add_library(velmora_options STATIC src/platform/options.cpp)
target_include_directories(velmora_options PUBLIC src)
target_compile_definitions(velmora_options PRIVATE VELMORA_VERSION="${PROJECT_VERSION}")

if(VELMORA_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/options_tests.cmake)
endif()

# The icon: rendered at build time by the program's own line drawing (tools/render_icons.cpp).
find_package(PNG REQUIRED)
add_executable(velmora_render_icons tools/render_icons.cpp)
target_link_libraries(velmora_render_icons PRIVATE
  "$<LINK_GROUP:RESCAN,velmora_core,velmora_virtual>" PNG::PNG)
set(VELMORA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files)
foreach(size ${VELMORA_ICON_SIZES})
  list(APPEND icon_files ${icon_dir}/${size}x${size}/velmora.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files} ${icon_dir}/window_icon.h ${icon_dir}/window_icon.cpp
  COMMAND velmora_render_icons ${icon_dir}
  DEPENDS velmora_render_icons
  COMMENT "Rendering the icon")
add_custom_target(velmora_icons ALL DEPENDS ${icon_files})
# The same chase image for the window to show (SDL_SetWindowIcon).
add_library(velmora_window_icon STATIC ${icon_dir}/window_icon.cpp)
target_include_directories(velmora_window_icon PUBLIC ${icon_dir})
