// What the test asked the stand-in for (see standin_control.h).
#pragma once

#include <string>

namespace ado_standin {

enum class Answer {
  kRowMissing,
  kRowThere,
  kConnectionOpenFails,
  kRecordsetOpenFails,
  kUpdateFails
};

std::wstring logPath();
// An answer the stand-in does not know is logged, and the row is then missing.
Answer requestedAnswer();
std::wstring failureDescription();

}  // namespace ado_standin
