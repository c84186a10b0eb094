# Cross-building for 64-bit Windows with Debian's mingw-w64 (the POSIX threads flavour, which
# std::thread needs); everything links statically, so that the programs need no DLL but
# Windows' own. SDL2 and libpng are found under VELMORA_WINDOWS_LIBRARIES (scripts/windows.sh
# builds them), zlib in Debian's /usr/x86_64-w64-mingw32.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
if(NOT VELMORA_WINDOWS_LIBRARIES AND DEFINED ENV{VELMORA_WINDOWS_LIBRARIES})
  set(VELMORA_WINDOWS_LIBRARIES $ENV{VELMORA_WINDOWS_LIBRARIES})
endif()
# try_compile's projects read this file again: they get the folder through the environment.
set(ENV{VELMORA_WINDOWS_LIBRARIES} "${VELMORA_WINDOWS_LIBRARIES}")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VELMORA_WINDOWS_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# zlib's static archive: Debian's also has an import library for zlib1.dll, which CMake's
# Windows platform would take first. SDL2 and libpng are built static only.
set(ZLIB_USE_STATIC_LIBS ON)
# The C and C++ runtimes and winpthreads inside the program, not beside it as DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
