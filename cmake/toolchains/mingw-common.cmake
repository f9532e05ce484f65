# Shared part of the mingw-w64 cross toolchains. The including file sets
# SFPLUG_MINGW_TRIPLE (the compiler prefix) and SFPLUG_MINGW_PROCESSOR.
#
# The posix threads variant of the compilers is used: it gives std::mutex,
# std::thread and thread_local; its runtime (winpthreads) is linked statically
# with libgcc and libstdc++, so the module imports system libraries only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${SFPLUG_MINGW_PROCESSOR})

set(CMAKE_C_COMPILER ${SFPLUG_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SFPLUG_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SFPLUG_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SFPLUG_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
