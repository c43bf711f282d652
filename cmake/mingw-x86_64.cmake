# 64-bit Windows: the same program for the Wine tests where 32-bit Wine cannot run.
set(MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
