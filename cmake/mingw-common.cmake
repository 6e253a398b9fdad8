# Shared part of the mingw-w64 cross toolchains; the including file sets QUENBREL_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${QUENBREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUENBREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUENBREL_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QUENBREL_MINGW_TRIPLE})
# Programs from the build machine, libraries and headers only from the target's root: the host's
# libpulse, X11 and GoogleTest must not be found.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "")
set(ENV{PKG_CONFIG_PATH} "")
# One self-contained .exe: the toolchain's C++ and thread run-times linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The release (MinSizeRel) is built for size (the sections nothing refers to are left out of
# every build; see the top CMakeLists.txt).
set(CMAKE_C_FLAGS_MINSIZEREL_INIT "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os -DNDEBUG")
