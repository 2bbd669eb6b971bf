// The registration on a grown file, checked as on the users' files: "Selesai",
// exactly one new row in every reader, every earlier row where and as it
// was, and the file passing every check no one here wrote and the engine's own.
#pragma once

#include <functional>

#include "grown_files.h"
#include "insert_support.h"
#include "registration_run.h"

namespace lorvanta::jet::testing {

// `alsoAfter` looks further at the file the registration wrote.
inline void expectRegistrationAddsOneRow(const std::filesystem::path& grown,
                                         const std::function<void(const std::filesystem::path&)>& alsoAfter = {}) {
  const std::u16string password = u"CopperLeafStorm";
  TargetCopy target(grown);
  const auto exportedBefore = exportedRows(target.database(), "tblTabel");
  const auto readerBefore = readerRows(target.database(), password, "tblTabel");
  const auto rawBefore = rawRows(target.database(), password, u"tblTabel");

  EXPECT_EQ(registrationMessages(target.folder(), password), std::vector<std::string>{"Selesai"});
  EXPECT_TRUE(target.leftovers().empty());

  // The new row sits on pages only the (possibly promoted) maps lead to:
  // both readers find it through them.
  EXPECT_EQ(added(exportedBefore, exportedRows(target.database(), "tblTabel")),
            std::vector<std::string>{R"x("06","455","Surat Setoran Pajak (SSP)","SSP")x"});
  const auto readerNew = added(readerBefore, readerRows(target.database(), password, "tblTabel"));
  ASSERT_EQ(readerNew.size(), 1u);
  EXPECT_NE(readerNew[0].find(R"x("KdRec":"455")x"), std::string::npos) << readerNew[0];
  const auto rawAfter = rawRows(target.database(), password, u"tblTabel");
  EXPECT_EQ(rawAfter.size(), rawBefore.size() + 1);
  for (const auto& [where, bytes] : rawBefore) {
    auto it = rawAfter.find(where);
    ASSERT_NE(it, rawAfter.end()) << "row " << where.page << ":" << int(where.row) << " is gone";
    EXPECT_EQ(it->second, bytes) << "row " << where.page << ":" << int(where.row) << " changed";
  }
  expectFileChecksPass(target.database(), password);
  if (alsoAfter) alsoAfter(target.database());
}

}  // namespace lorvanta::jet::testing
