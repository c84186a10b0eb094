# 32-bit x86 Linux with Debian's g++-i686-linux-gnu: its doubles live in the x87's 80-bit
# registers unless the flags ask for SSE2 (-msse2 -mfpmath=sse).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triple i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
