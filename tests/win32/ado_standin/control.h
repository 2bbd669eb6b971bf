// What the test asked the stand-in for (see standin_control.h).
#pragma once

#include <string>

namespace ado_standin {

enum class Answer {
  kRowMissing,
  kRowThere,
  kConnectionOpenFails,
  kRecordsetOpenFails,
  kUpdateFails,
  kSingkatMissing,
  kDuplicateKey
};

std::wstring logPath();
// An answer the stand-in does not know is logged, and the row is then missing.
Answer requestedAnswer();
std::wstring failureDescription();
// False when the test asked for failures through Errors alone.
bool errorObjectWanted();

}  // namespace ado_standin
