// The Windows shell operations' own work: the ANSI conversions and lstrcatA.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "folder_picker/shell_operations.h"

namespace lorvanta {
namespace {

// Calls the platform's shell operations directly, without a window or dialog, and checks that
// converted texts keep their length and lstrcatA its buffer.
TEST(ShellOperationsWin32Test, AnsiConversionsKeepEveryCharacterAndNul) {
  ShellOperations& shell = platformShellOperations();
  // The NUL is added separately so that it is part of the text; a conversion that stopped there
  // would return 16 characters instead of 17.
  const std::u16string start = std::u16string(u"Z:\\work\\Lorvanta") + u'\0';
  const std::string ansi = shell.toAnsi(start);
  EXPECT_EQ(ansi, std::string("Z:\\work\\Lorvanta") + '\0');
  EXPECT_EQ(shell.fromAnsi(ansi), start);
  EXPECT_EQ(shell.toAnsi(std::u16string(kMaxPath, u' ')).size(), static_cast<std::size_t>(kMaxPath));
  EXPECT_EQ(shell.toAnsi(u""), "");
  EXPECT_EQ(shell.fromAnsi(""), u"");
  // The byte for this letter depends on the ANSI code page, so it is checked under 1252 alone.
  if (GetACP() == 1252) {
    EXPECT_EQ(shell.toAnsi(u"Caf\u00e9"), "Caf\xe9");
    EXPECT_EQ(shell.fromAnsi("Caf\xe9"), u"Caf\u00e9");
  }
}

TEST(ShellOperationsWin32Test, LstrcatWithAnEmptyTextReturnsTheFirstUnchanged) {
  ShellOperations& shell = platformShellOperations();
  std::string prompt = "Pilih Drive :";
  // Both sides are char pointers, so this compares addresses, not texts.
  EXPECT_EQ(shell.lstrcatA(prompt.data(), ""), prompt.data());
  EXPECT_STREQ(prompt.c_str(), "Pilih Drive :");
}

}  // namespace
}  // namespace lorvanta
