// The registration and its check without a window: the answer as lines to
// print and the exit status, for both programs.
#pragma once

#include <string>
#include <vector>

#include "database_access/database_access.h"

namespace lorvanta {

inline constexpr int kExitDone = 0;      // "Selesai"; with a check: the row is there
inline constexpr int kExitFailed = 1;    // "Insert gagal." or the check failed
inline constexpr int kExitUsage = 2;     // the arguments were refused
inline constexpr int kExitMissing = 3;   // the check found no row

inline constexpr std::u16string_view kCheckPresent = u"Kode 455 sudah ada.";
inline constexpr std::u16string_view kCheckMissing = u"Kode 455 belum ada.";
inline constexpr std::u16string_view kCheckFailed = u"Pemeriksaan gagal.";

struct Answer {
  std::vector<std::u16string> lines;
  int exitStatus = kExitFailed;
};

// The registration of "Ok" on `folder`: the window's message, a line each.
Answer registerWithoutWindow(DatabaseAccess& database, const std::u16string& folder,
                             const std::u16string& dbPassword);

// Only whether the row is there; nothing is added.
Answer checkWithoutWindow(DatabaseAccess& database, const std::u16string& folder,
                          const std::u16string& dbPassword);

}  // namespace lorvanta
