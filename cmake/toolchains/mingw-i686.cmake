# 32-bit Windows (the host's architecture), with Debian's g++-mingw-w64-i686.
set(SFPLUG_MINGW_TRIPLE i686-w64-mingw32)
set(SFPLUG_MINGW_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
