// The line an unattended run appends to its log file: when, which computer,
// which user, which program version and folder, then the answer, all on one
// line, so that a log that many PCs share can be searched by any of them
// (findstr, grep).
#pragma once

#include <string>

#include "unattended/unattended_run.h"

namespace lorvanta {

// The local time of a run, with its offset from UTC.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int offsetMinutes = 0;  // east of UTC positive
};

struct RunContext {
  LocalTime time;
  std::u16string computer;
  std::u16string user;
  std::u16string version;
  std::u16string folder;
};

// "2027-01-04T09:30:05+07:00" (ISO 8601).
std::u16string isoLocalTime(const LocalTime& time);

// "<time> | computer=<name> | user=<name> | version=<v> | folder=<folder> |
// <answer's first line> | <its next line>...", without a line end. Line
// breaks and other control characters in a value become blanks.
std::u16string logLine(const RunContext& context, const Answer& answer);

}  // namespace lorvanta
