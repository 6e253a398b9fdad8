# 32-bit Windows (the shipping target), cross-compiled with mingw-w64 (posix threads).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUENBREL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
