// The row the program adds to tblTabel, and the first line of its answer when
// that fails: the registration, the command lines, the tools that make test
// files and the tests all take them from here.
#pragma once

#include <string_view>

namespace lorvanta::registration_row {

inline constexpr std::u16string_view kTable = u"tblTabel";
inline constexpr std::u16string_view kKdTab = u"06";
inline constexpr std::u16string_view kKdRec = u"455";
inline constexpr std::u16string_view kUraian = u"Surat Setoran Pajak (SSP)";
inline constexpr std::u16string_view kSingkat = u"SSP";

inline constexpr std::u16string_view kInsertFailed = u"Insert gagal.";

}  // namespace lorvanta::registration_row
