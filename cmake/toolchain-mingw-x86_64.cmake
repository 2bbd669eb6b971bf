# The same sources built for x86-64: only for running the Windows tests under
# 64-bit Wine on machines that cannot start 32-bit programs. Never shipped
# (there is no 64-bit Jet 4.0 provider).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LORVANTA_MINGW_PREFIX x86_64-w64-mingw32)
# The 64-bit loader itself: /usr/bin/wine would start the 32-bit one first.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
