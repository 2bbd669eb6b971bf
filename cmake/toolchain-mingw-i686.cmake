# Cross-builds the 32-bit Windows program with Debian's mingw-w64. The -posix
# compilers provide std::thread and std::mutex; the Jet 4.0 provider exists
# only for 32-bit programs. Tests run through Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LORVANTA_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
