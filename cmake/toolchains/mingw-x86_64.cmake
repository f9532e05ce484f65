# 64-bit Windows, with Debian's g++-mingw-w64-x86-64.
set(SFPLUG_MINGW_TRIPLE x86_64-w64-mingw32)
set(SFPLUG_MINGW_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
