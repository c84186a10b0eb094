# The Linux build of the programs, the one the package ships: hardened, and free of the folder
# it was built in, so that two builds of one commit give the same bytes wherever they are made.
# Not for a sanitizer's build (_FORTIFY_SOURCE hides overflows from AddressSanitizer), a build
# of the logic alone (the cross and WebAssembly tests), Windows or the browser.
if(NOT (CMAKE_SYSTEM_NAME STREQUAL "Linux" AND VELMORA_PROGRAMS AND NOT VELMORA_SANITIZE))
  return()
endif()

# Paths in the programs (their debugging information, and so the build id that covers it)
# relative to the top folder, wherever the clone and the build folder are.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${CMAKE_BINARY_DIR}" build_inside)
if(NOT build_inside)
  add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
endif()

option(VELMORA_HARDENING "Harden the Linux build of the programs" ON)
if(NOT VELMORA_HARDENING)
  return()
endif()
include(CheckCXXCompilerFlag)

# A packager's own flags (dpkg-buildflags' CXXFLAGS and LDFLAGS, read at the first configure)
# decide each kind of hardening they name, either way; only the kinds they leave out are added.
set(given " ${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS} ")
if(NOT given MATCHES " -f(no-)?stack-protector")
  add_compile_options(-fstack-protector-strong)
endif()
check_cxx_compiler_flag(-fstack-clash-protection has_stack_clash_protection)
if(has_stack_clash_protection AND NOT given MATCHES " -f(no-)?stack-clash-protection")
  add_compile_options(-fstack-clash-protection)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$"
   AND NOT given MATCHES " -f(no-)?cf-protection")
  add_compile_options(-fcf-protection)
endif()
if(NOT given MATCHES "_FORTIFY_SOURCE")
  # Only where the build optimises: the checked functions need the sizes the optimiser finds.
  set(optimising)
  foreach(config ${CMAKE_BUILD_TYPE} ${CMAKE_CONFIGURATION_TYPES})
    string(TOUPPER "${config}" upper)
    set(level)
    string(REGEX MATCHALL " -O[^ ]*" levels " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}")
    list(POP_BACK levels level)  # the last one counts
    if(level AND NOT level STREQUAL " -O0")
      list(APPEND optimising ${config})
    endif()
  endforeach()
  if(optimising)
    list(JOIN optimising "," optimising)
    add_compile_definitions($<$<CONFIG:${optimising}>:_FORTIFY_SOURCE=2>)
  endif()
endif()
if(NOT given MATCHES "-z,? ?(no)?relro")
  add_link_options(LINKER:-z,relro)
endif()
if(NOT given MATCHES "-z,? ?(now|lazy)")
  add_link_options(LINKER:-z,now)
endif()
# Position-independent code for executables, in the libraries too: they go into nothing else
# (CMake's POSITION_INDEPENDENT_CODE would give them -fPIC, which makes every call between their
# functions one that could be interposed).
if(NOT given MATCHES " -(f(no-)?(pie|PIE|pic|PIC)|(no-)?pie|static)[ =]")
  add_compile_options(-fPIE)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)
endif()
