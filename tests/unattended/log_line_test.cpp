// The log line of an unattended run: labelled fields, one line whatever the
// answer and the folder hold.
#include "unattended/log_line.h"

#include <gtest/gtest.h>

#include "common/utf16.h"

namespace lorvanta {
namespace {

TEST(LogLine, IsoTimeWithItsOffset) {
  const struct {
    LocalTime time;
    const char* text;
  } cases[] = {
      {{2027, 1, 4, 9, 30, 5, 7 * 60}, "2027-01-04T09:30:05+07:00"},
      {{2026, 12, 31, 23, 59, 59, 0}, "2026-12-31T23:59:59+00:00"},
      {{2027, 3, 1, 0, 0, 0, -(3 * 60 + 30)}, "2027-03-01T00:00:00-03:30"},
      {{2027, 6, 15, 12, 0, 0, 5 * 60 + 45}, "2027-06-15T12:00:00+05:45"},
  };
  for (const auto& c : cases) EXPECT_EQ(toUtf8(isoLocalTime(c.time)), c.text);
}

TEST(LogLine, LabelsEveryFieldAndKeepsOneLinePerRun) {
  const RunContext context{{2027, 1, 4, 9, 30, 5, 7 * 60}, u"PC-KASIR-01", u"budi", u"1.00",
                           u"C:\\Tarvosel\\QOR54"};
  EXPECT_EQ(toUtf8(logLine(context, Answer{{u"Selesai"}, kExitDone})),
            "2027-01-04T09:30:05+07:00 | computer=PC-KASIR-01 | user=budi | version=1.00 | "
            "folder=C:\\Tarvosel\\QOR54 | Selesai");
  EXPECT_EQ(toUtf8(logLine(context, Answer{{u"Insert gagal.", u"Not a valid password."}, kExitFailed})),
            "2027-01-04T09:30:05+07:00 | computer=PC-KASIR-01 | user=budi | version=1.00 | "
            "folder=C:\\Tarvosel\\QOR54 | Insert gagal. | Not a valid password.");

  // A folder typed with line breaks cannot forge a second run's line.
  RunContext forged = context;
  forged.folder = u"C:\\x\r\n2027-01-04T09:30:05+07:00 | computer=OTHER\t";
  const std::string line = toUtf8(logLine(forged, Answer{{u"Selesai"}, kExitDone}));
  EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << line;
  EXPECT_NE(line.find("folder=C:\\x  2027-01-04T09:30:05+07:00 | computer=OTHER  | Selesai"), std::string::npos)
      << line;
}

}  // namespace
}  // namespace lorvanta
