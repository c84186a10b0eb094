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
