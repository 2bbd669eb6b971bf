// The C++ runtime's thread library (winpthreads) imports GetTickCount64 for its
// time-outs, and Windows XP's kernel32 has none: Lorvanta.exe would not start
// there. Defining the import's address slot here keeps the linker from taking
// kernel32's. The count comes from the performance counter, which every
// Windows has, is 64 bits wide and never wraps; only differences of it are
// used.
#include <windows.h>

namespace {

ULONGLONG WINAPI tickCount64() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  const ULONGLONG perSecond = static_cast<ULONGLONG>(frequency.QuadPart);
  const ULONGLONG ticks = static_cast<ULONGLONG>(counter.QuadPart);
  return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

}  // namespace

#if defined(__i386__)
#define LORVANTA_TICK_COUNT_SLOT "__imp__GetTickCount64@0"
#else
#define LORVANTA_TICK_COUNT_SLOT "__imp_GetTickCount64"
#endif
extern "C" ULONGLONG(WINAPI* const lorvantaTickCount64Slot)() __asm__(LORVANTA_TICK_COUNT_SLOT) =
    tickCount64;
