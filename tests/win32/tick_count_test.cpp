// GetTickCount64 as linked into Lorvanta.exe: the program's own, in milliseconds.
#include <gtest/gtest.h>

#include <windows.h>

namespace lorvanta::test {
namespace {

TEST(TickCount, TheImportSlotHoldsTheProgramsOwnCountInMilliseconds) {
  using Count = ULONGLONG(WINAPI*)();
  // Through void(*)(), the pointer type that stands for any function.
  const auto system = reinterpret_cast<Count>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
  ASSERT_NE(system, nullptr);
  const Count linked = &GetTickCount64;
  EXPECT_NE(linked, system) << "kernel32's GetTickCount64 was linked";

  const ULONGLONG ownBefore = linked(), systemBefore = system();
  Sleep(300);
  const long long own = static_cast<long long>(linked() - ownBefore);
  const long long real = static_cast<long long>(system() - systemBefore);
  EXPECT_GE(own, 250);
  EXPECT_NEAR(own, real, 100);
}

}  // namespace
}  // namespace lorvanta::test
