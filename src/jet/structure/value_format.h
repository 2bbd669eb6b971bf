// Values as text, for the command-line tool and test comparisons.
#pragma once

#include <string>
#include <vector>

#include "jet/base/value.h"

namespace lorvanta::jet {

struct CivilTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// An OLE date (days since 1899-12-30; for negative values the fraction still
// counts forward from midnight), rounded to the second.
CivilTime oleDateToCivil(double oleDate);

// A Replication ID's 16 stored bytes as {00112233-4455-6677-8899-AABBCCDDEEFF}.
std::string formatGuid(const std::vector<std::uint8_t>& bytes);

// UTF-8: NULL, True/False, numbers, "YYYY-MM-DD HH:MM:SS", text, hex for bytes.
std::string formatValue(const Value& value);

}  // namespace lorvanta::jet
